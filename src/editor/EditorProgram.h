#pragma once
// `sinkhole edit [--level N] [--content DIR]`: the level editor in a window on the game's own scene, or,
// with `--replay SCRIPT`, headless from an input script. Exit code: 0 done, 1 a failure, 2 a usage error,
// 3 content that cannot be opened (the message names the file, the record and the field).
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

// `words` is what followed "edit"; `contentDir` is the content folder the command line chose otherwise.
int RunEditCommand(const std::vector<std::string>& words, const std::filesystem::path& contentDir);
