#pragma once
// `sinkhole levels check`: reads the content as the game does, then lets the autoplay bot play every level
// on its own (each in a fresh process with a scratch data folder, several at once) and prints one line per
// level: the normal items of each stage, the obstacles, the simulated seconds the bot took, pass or fail.
// `--clear-times` then prints those as docs/difficulty.md's table; `--write-stars` writes the star times.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/LevelData.h"
#include "progress/DailyLevel.h"

struct GameContent;

// What one level holds, counted the way the game counts its stages.
struct LevelCounts {
    int firstStageItems = 0;
    int secondStageItems = 0;
    int obstacles = 0;
};
LevelCounts CountLevel(const Level& level);

// What the content reader lets through but a level should not do: hold more items of a shape (the spheres
// along the path included) than its pool holds, so that the pool grows, with a warning, at the level start.
std::vector<std::string> LevelFaults(const Level& level,
                                     const std::vector<std::pair<Level::Item, int>>& pools, int pathSpheres);

// The bot on one level, in a process of its own with a data folder in `scratch`; blocks until it is over.
struct LevelPlay {
    bool passed = false;
    double seconds = 0;   // simulated seconds the bot took, when it passed
    std::string problem;  // why not, when it failed
};
LevelPlay PlayOneLevel(int number, const std::filesystem::path& scratch, const std::filesystem::path& contentDir);

// What the daily level's generator needs of the content: the hole's pull and the pools.
DailyRules DailyRulesOf(const GameContent& content);

// A level as a record of levels.json's "levels".
nlohmann::ordered_json LevelRecord(const Level& level);

// The first rule of the content that a made level breaks (those the game checks levels.json by, and the
// pools' sizes), or nothing.
std::string MadeLevelFault(const GameContent& content, const Level& level);

// `words` is what followed "levels" on the command line. Exit code: 0 every level passed, 1 one failed, 2 a
// usage error, 3 a content error.
int RunLevelsCommand(const std::vector<std::string>& words, const std::filesystem::path& contentDir,
                     std::ostream& out, std::ostream& err);
