#pragma once
// Where the game's authored content is found.
#include <filesystem>
#include <optional>

// The --content folder when given; otherwise share/sinkhole/content beside the program's folder (the
// installed content), or, for a program in its build tree only, the source tree's content/ (logged).
std::filesystem::path ResolveContentDir(const std::optional<std::filesystem::path>& requested);
