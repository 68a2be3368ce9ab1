/*
 * Runs the game's own program once per level with the autoplay bot and turns each run's exit code
 * and log into a verdict. RunLevelsCommand loads the content, then Check starts the games, waits
 * for them in level order, adds the pool faults and prints. A child learns its level from a
 * key-value store written before it starts and answers through its exit code and log, so the
 * phrases searched for here must match what the game prints. PlayOneLevel follows the same start,
 * finish and outcome steps for a single level, while MadeLevelFault judges a level without playing
 * it.
 */
#include "app/LevelsCheck.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/ContentReader.h"
#include "app/GameContent.h"
#include "ground/GroundGenerator.h"
#include "platform/storage/KeyValueStore.h"
#include "progress/ProgressContent.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that each game
// inherits the caller's environment.
extern char** environ;

namespace {

// The bot's limit per level: far more than any level needs, so only a level it cannot clear fails.
constexpr const char* MAX_SECONDS = "400";
// The stretch between these two bounds belongs to neither stage. CountLevel compares strictly, so
// an item exactly on either bound is left out as well.
constexpr float FIRST_END = GroundGenerator::PLAYGROUND_HEIGHT;
constexpr float SECOND_START = GroundGenerator::PLAYGROUND_HEIGHT + GroundGenerator::GROUNDS_OFFSET;

// One child game. A pid of -1 means it never started; exitCode stays -1 until Finish sees a normal
// exit, so it is still -1 for a game ended by a signal.
struct Play {
    pid_t pid = -1;
    std::filesystem::path log;
    int exitCode = -1;
};

// Starts this same program on one level: headless, the bot, a scratch data folder that starts there.
Play StartLevel(int number, const std::filesystem::path& scratch, const std::filesystem::path& contentDir) {
    Play play;
    const std::filesystem::path data = scratch / std::to_string(number);
    // Must be stored before the spawn: "--levels 1" below is how many levels to play, and which
    // one comes from this setting.
    KeyValueStore::Open(data)->SetString("settings_current level", std::to_string(number));
    play.log = scratch / (std::to_string(number) + ".log");
    std::vector<std::string> args = {
        "sinkhole", "--headless", "--autoplay", "--levels",    "1",         "--max-seconds",    MAX_SECONDS,
        "--seed",   "7",          "--data-dir", data.string(), "--content", contentDir.string()};
    // These pointers reach into the strings of `args`, which must stay unchanged until posix_spawn
    // returns. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, play.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Stderr is duplicated from stdout after the log is opened, so both share one file offset and
    // neither overwrites the other's lines.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn returns an error number and may leave the pid undefined on failure, so it is set
    // back to -1, which Finish and Outcome test for.
    if (posix_spawn(&play.pid, "/proc/self/exe", &files, nullptr, argv.data(), environ) != 0) play.pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return play;
}

void Finish(Play& play) {
    // Needed because waitpid with -1 would wait for any child and could reap the game of another
    // level.
    if (play.pid < 0) return;
    int status = 0;
    if (waitpid(play.pid, &status, 0) == play.pid && WIFEXITED(status)) play.exitCode = WEXITSTATUS(status);
}

// Gives an empty string when the file can't be opened, so a missing log simply contains none of
// the phrases Outcome looks for.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bot's own report: "Autoplay completed 1 levels in 21.300000 s", or why it gave up. `clearTime` is the
// level's clear time as a player's is counted, from the first tap to the last item.
std::string Outcome(const Play& play, int number, double& seconds, double& clearTime) {
    const std::string log = ReadAll(play.log);
    const std::string done = "Autoplay completed 1 levels in ";
    const size_t at = log.find(done);
    // A zero exit code alone is not enough: the log must also report the completed run and name
    // the level.
    if (play.exitCode == 0 && at != std::string::npos &&
        log.find("LEVEL COMPLETED " + std::to_string(number)) != std::string::npos) {
        // strtod stops at the first character that isn't part of a number, so "21.300000 s" gives
        // 21.3.
        seconds = std::strtod(log.c_str() + at + done.size(), nullptr);
        const std::string cleared = "Progress: level " + std::to_string(number) + " cleared in ";
        const size_t clear = log.find(cleared);
        // Without a "cleared in" line, the bot's whole time stands in for the clear time.
        clearTime = clear != std::string::npos ? std::strtod(log.c_str() + clear + cleared.size(), nullptr)
                                               : seconds;
        return {};
    }
    if (play.pid < 0) return "could not start the game";
    const size_t gaveUp = log.find("Autoplay could not finish");
    // The 9 skips "Autoplay ", so the reason reads "could not finish" and on to the end of that
    // line. If the log has no newline there, the count becomes huge and substr stops at the end of
    // the text.
    if (gaveUp != std::string::npos) return log.substr(gaveUp + 9, log.find('\n', gaveUp) - gaveUp - 9);
    return "the game exited with " + std::to_string(play.exitCode);
}

std::string Line(int number, const LevelCounts& counts, const std::string& result) {
    char text[160];
    std::snprintf(text, sizeof text, "level %2d  stage 1: %2d items  stage 2: %2d items  obstacles: %2d  ",
                  number, counts.firstStageItems, counts.secondStageItems, counts.obstacles);
    // The result is appended outside the fixed buffer, so a long list of faults is not cut off.
    return text + result;
}

// Replaces the star times of progress.json by those of the levels that passed, keeping the rest of the
// file and the times of the levels that did not.
bool WriteStarTimes(const std::filesystem::path& folder, const std::map<int, StarTimes>& times,
                    std::ostream& out, std::ostream& err) {
    const std::filesystem::path file = folder / ProgressContent::FILE_NAME;
    // The ordered type keeps the file's keys in their existing order when it is written back.
    nlohmann::ordered_json json;
    {
        std::ifstream in(file);
        // With exceptions off, a missing or malformed file yields a discarded value, which the
        // is_object test below also turns away before anything is written.
        json = nlohmann::ordered_json::parse(in, nullptr, false);
    }
    if (!json.is_object()) {
        err << "sinkhole: " << file.string() << " is not a JSON object; no star times written\n";
        return false;
    }
    // Keyed by level so that the array is written in level order; of two records for the same
    // level, the later one wins.
    std::map<int, nlohmann::ordered_json> records;
    if (json.contains("starTimes") && json["starTimes"].is_array())
        for (const auto& record : json["starTimes"])
            if (record.is_object() && record.contains("level") && record["level"].is_number_integer())
                records[record["level"].get<int>()] = record;
    for (const auto& [level, t] : times)
        records[level] = {{"level", level}, {"threeStars", t.threeStars}, {"twoStars", t.twoStars}};
    json["starTimes"] = nlohmann::ordered_json::array();
    for (const auto& [level, record] : records) json["starTimes"].push_back(record);
    // The text goes to a neighbouring file that is then renamed over the real one, so a failed
    // write leaves the old progress file in place. The inner block closes the stream before the
    // rename.
    const std::filesystem::path partial = file.string() + ".partial";
    {
        std::ofstream outFile(partial, std::ios::trunc);
        outFile << json.dump(2) << '\n';
        if (!outFile.good()) {
            err << "sinkhole: " << partial.string() << " could not be written\n";
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error) {
        err << "sinkhole: " << file.string() << " could not be written: " << error.message() << "\n";
        return false;
    }
    out << "star times of " << times.size() << " levels written to " << file.string() << "\n";
    return true;
}

// Both are extras on top of the printed lines, off by default and independent of each other.
struct CheckFlags {
    bool writeStars = false;
    bool clearTimes = false;
};

// The table of docs/difficulty.md: each level's stages and obstacles and the bot's clear time.
std::string ClearTimesTable(const std::vector<std::pair<LevelCounts, std::optional<double>>>& rows) {
    std::string table = "| level | items (1st / 2nd) | obstacles | clear time (s) |\n|---|---|---|---|\n";
    // The level number is the row's index plus one, so the rows must start at level 1 and have no
    // gaps; a failed level still needs its row, without a time.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& [counts, seconds] = rows[i];
        char row[96];
        char time[16] = "fails";
        if (seconds) std::snprintf(time, sizeof time, "%.1f", *seconds);
        std::snprintf(row, sizeof row, "| %zu | %d / %d | %d | %s |\n", i + 1, counts.firstStageItems,
                      counts.secondStageItems, counts.obstacles, time);
        table += row;
    }
    return table;
}

// Returns 0 only if every level passed and any star times asked for were written. A level fails on
// a pool fault even when the bot clears it.
int Check(const GameContent& content, CheckFlags flags, std::ostream& out, std::ostream& err) {
    std::vector<std::pair<Level::Item, int>> pools;
    for (const ItemTemplateContent& t : content.items) pools.emplace_back(t.shape, t.poolSize);
    const int pathSpheres = static_cast<int>(content.pathSpheres.offsets.size());
    const int levels = content.levels.LevelsAmount();

    // The process id keeps two checks running at once apart; the folder is emptied first in case
    // an earlier process with the same id left one behind.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("sinkhole-levels-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::vector<Play> plays(static_cast<size_t>(levels));
    // hardware_concurrency may return 0 when the count is unknown, and then no game would ever be
    // started.
    const size_t atOnce = std::max(1u, std::thread::hardware_concurrency());
    size_t started = 0;
    int failed = 0;
    std::map<int, StarTimes> starTimes;
    std::vector<std::pair<LevelCounts, std::optional<double>>> clearTimes;
    for (int n = 1; n <= levels; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        // Keep a few games running ahead of the one whose line is printed next.
        for (; started < plays.size() && started < i + atOnce; ++started)
            plays[started] = StartLevel(static_cast<int>(started) + 1, scratch, content.folder);
        // Waiting in level order keeps the output sorted even if a later game ends first. With
        // atOnce at 4, levels 1 to 4 start together, and level 5 starts once level 1 has been
        // waited for.
        Finish(plays[i]);
        const Level& level = *content.levels.GetLevelByNumber(n);
        std::vector<std::string> faults = LevelFaults(level, pools, pathSpheres);
        double seconds = 0, clearTime = 0;
        std::string problem = Outcome(plays[i], n, seconds, clearTime);
        if (!problem.empty()) faults.push_back(problem);
        // Only levels without faults get an entry, so WriteStarTimes leaves the records of the
        // others as they were.
        if (faults.empty()) starTimes[n] = StarTimesFromBot(clearTime);
        char time[32];
        std::snprintf(time, sizeof time, "cleared in %5.1f s  ", seconds);
        std::string result = faults.empty() ? std::string(time) + "pass" : "fail: ";
        for (size_t f = 0; f < faults.size() && !result.ends_with("pass"); ++f)
            result += (f > 0 ? "; " : "") + faults[f];
        failed += faults.empty() ? 0 : 1;
        // endl flushes, so each line shows up as soon as its level is decided.
        out << Line(n, CountLevel(level), result) << std::endl;
        // The table takes the bot's whole time, whereas the star times above come from clearTime,
        // counted from the first tap.
        clearTimes.emplace_back(CountLevel(level), faults.empty() ? std::optional(seconds) : std::nullopt);
    }
    // By now every game has been waited for, so none is still writing here. The logs go too,
    // leaving the printed line as the only record of a failure.
    std::filesystem::remove_all(scratch);
    out << levels - failed << " of " << levels << " levels pass\n";
    if (flags.clearTimes) out << "\n" << ClearTimesTable(clearTimes);
    if (flags.writeStars && !WriteStarTimes(content.folder, starTimes, out, err)) return 1;
    return failed == 0 ? 0 : 1;
}

}  // namespace

// The scratch folder belongs to the caller: it is created if needed and left in place with the log
// and the data folder.
LevelPlay PlayOneLevel(int number, const std::filesystem::path& scratch, const std::filesystem::path& contentDir) {
    std::filesystem::create_directories(scratch);
    Play play = StartLevel(number, scratch, contentDir);
    Finish(play);
    LevelPlay result;
    double clearTime = 0;
    result.problem = Outcome(play, number, result.seconds, clearTime);
    result.passed = result.problem.empty();
    return result;
}

// Obstacles count wherever they lie, and the comparisons add 0 or 1, so an item between the stages
// adds to neither.
LevelCounts CountLevel(const Level& level) {
    LevelCounts counts;
    for (const Level::ItemSave& item : level.items) {
        if (item.type == ItemKind::Obstacle) {
            ++counts.obstacles;
            continue;
        }
        counts.firstStageItems += item.position.z < FIRST_END;
        counts.secondStageItems += item.position.z > SECOND_START;
    }
    return counts;
}

std::vector<std::string> LevelFaults(const Level& level,
                                     const std::vector<std::pair<Level::Item, int>>& pools, int pathSpheres) {
    // The path's spheres come from the same pool as the level's own. With 5 of them and 8 sphere
    // items, a pool of 12 is exceeded by the 13 in use, while a pool of 13 is just enough.
    std::map<Level::Item, int> used{{Level::Item::Sphere, pathSpheres}};
    for (const Level::ItemSave& item : level.items) ++used[item.item];
    std::vector<std::string> faults;
    for (const auto& [shape, size] : pools) {
        if (used[shape] > size)
            faults.push_back(std::to_string(used[shape]) + " items of a shape whose pool holds " +
                             std::to_string(size));
    }
    return faults;
}

// Kinds are written as text and vectors as arrays of three numbers, the form MadeLevelFault feeds
// back through the content reader.
nlohmann::ordered_json LevelRecord(const Level& level) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    auto triple = [](Vector3 v) { return nlohmann::ordered_json::array({v.x, v.y, v.z}); };
    for (const Level::ItemSave& item : level.items)
        items.push_back({{"item", ToString(item.item)},
                         {"type", ToString(item.type)},
                         {"position", triple(item.position)},
                         {"rotation", triple(item.rotation)},
                         {"scale", triple(item.scale)}});
    return {{"name", level.editorName}, {"items", items}};
}

DailyRules DailyRulesOf(const GameContent& content) {
    DailyRules rules;
    rules.pull = content.hole.triggerRadius;
    for (const ItemTemplateContent& t : content.items) rules.pools[t.shape] = t.poolSize;
    // Passed apart from the pools, whose sizes are given in full, so the spheres on the path still
    // have to be set against the sphere pool.
    rules.pathSpheres = static_cast<int>(content.pathSpheres.offsets.size());
    return rules;
}

std::string MadeLevelFault(const GameContent& content, const Level& level) {
    std::set<Level::Item> pooled;
    std::vector<std::pair<Level::Item, int>> pools;
    for (const ItemTemplateContent& t : content.items) {
        pooled.insert(t.shape);
        pools.emplace_back(t.shape, t.poolSize);
    }
    // Going through text turns the ordered record into the plain json type and gives the reader
    // values as they would come from a file.
    const nlohmann::json record = nlohmann::json::parse(LevelRecord(level).dump());
    const CheckedLevel checked = CheckLevel(ContentRecord(record, level.editorName), pooled);
    // The reader's problems come first; the pools are compared only for a level the reader
    // accepts.
    if (!checked.problems.empty()) return checked.problems.front().message;
    const std::vector<std::string> faults =
        LevelFaults(level, pools, static_cast<int>(content.pathSpheres.offsets.size()));
    return faults.empty() ? std::string() : faults.front();
}

int RunLevelsCommand(const std::vector<std::string>& words, const std::filesystem::path& contentDir,
                     std::ostream& out, std::ostream& err) {
    CheckFlags flags;
    bool known = !words.empty() && words[0] == "check";
    // Stops at the first unknown word. Flags may come in any order, and repeating one changes
    // nothing.
    for (size_t i = 1; i < words.size() && known; ++i) {
        if (words[i] == "--write-stars")
            flags.writeStars = true;
        else if (words[i] == "--clear-times")
            flags.clearTimes = true;
        else
            known = false;
    }
    // Tested before the content is loaded, so a mistyped command gets the usage line even if the
    // content is broken.
    if (!known) {
        err << "sinkhole: usage: sinkhole [--content DIR] levels check [--write-stars] [--clear-times]\n";
        return 2;
    }
    LoadedContent loaded = LoadGameContent(contentDir);
    if (!loaded.error.empty()) {
        err << "sinkhole: content error: " << loaded.error << "\n";
        return 3;
    }
    return Check(loaded.content, flags, out, err);
}
