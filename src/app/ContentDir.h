#pragma once
// Where the game's authored content is found.
#include <filesystem>
#include <optional>

// The --content folder when given; otherwise the installed share/sinkhole/content beside the program's
// bin folder, or the source tree's content/ for a build tree.
std::filesystem::path ResolveContentDir(const std::optional<std::filesystem::path>& requested);
