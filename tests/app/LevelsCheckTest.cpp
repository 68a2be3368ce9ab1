// The level tools: `levels check` counts and plays every level, and names what is wrong with one.
#include "app/LevelsCheck.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "RunSinkhole.h"
#include "app/GameContent.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

using Item = Level::Item;

// Only shape, kind and z differ between the items built here. Everything else is fixed, so a
// difference in counts or faults can only come from those three.
Level::ItemSave Placed(Item shape, ItemKind kind, float z) {
    return {shape, kind, {2.75f, 0.2f, z}, {}, Vector3::One() * 0.4f, false};
}

TEST(LevelsCheckTest, CountsStagesByZAsTheGameDoes) {
    Level level;
    // GameSceneTest counts Normal items with z below 9.5 as first stage, so 1 and 9.49 count and
    // 9.5 does not. Six Normal items give 2 + 1, so three of them belong to neither stage. The
    // obstacles at 4 and 20 are counted together, whatever their z or shape.
    level.items = {
        Placed(Item::Cube, ItemKind::Normal, 1),     Placed(Item::Cube, ItemKind::Normal, 9.49f),
        Placed(Item::Cube, ItemKind::Normal, 9.5f),  Placed(Item::Sphere, ItemKind::Normal, 12),
        Placed(Item::Cube, ItemKind::Normal, 15.5f), Placed(Item::Cube, ItemKind::Normal, 15.51f),
        Placed(Item::Cube, ItemKind::Obstacle, 4),   Placed(Item::Piramide, ItemKind::Obstacle, 20)};
    LevelCounts counts = CountLevel(level);
    EXPECT_EQ(counts.firstStageItems, 2);
    EXPECT_EQ(counts.secondStageItems, 1);
    EXPECT_EQ(counts.obstacles, 2);
}

TEST(LevelsCheckTest, NamesAShapeThatNeedsMoreThanItsPool) {
    const std::vector<std::pair<Item, int>> pools = {{Item::Cube, 5}, {Item::Sphere, 5}};
    Level level;
    // Five cubes exactly fill the cube pool, so they must raise no fault in either call below.
    // That leaves the spheres to decide the outcome.
    level.items.assign(5, Placed(Item::Cube, ItemKind::Normal, 3));
    level.items.push_back(Placed(Item::Sphere, ItemKind::Obstacle, 3));
    // The spheres along the path come from the sphere pool too.
    EXPECT_TRUE(LevelFaults(level, pools, 4).empty());
    // One placed sphere plus 5 on the path makes 6 for a pool of 5. With 4 on the path the sum was
    // 5, which still fits.
    std::vector<std::string> faults = LevelFaults(level, pools, 5);
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0], "6 items of a shape whose pool holds 5");
}

// The shipped content with only its first `keep` levels, then changed by `edit`.
std::filesystem::path ContentWith(const TempDir& temp, int keep,
                                  void (*edit)(nlohmann::json& levels, nlohmann::json& items)) {
    const std::filesystem::path folder = temp.path / "content";
    std::filesystem::copy(ShippedContentDir(), folder, std::filesystem::copy_options::recursive);
    nlohmann::json levels = nlohmann::json::parse(std::ifstream(folder / "levels.json"));
    nlohmann::json items = nlohmann::json::parse(std::ifstream(folder / "items.json"));
    // The level count must be at least `keep`, or the erase would start past the end of the array.
    levels["levels"].erase(levels["levels"].begin() + keep, levels["levels"].end());
    // `edit` gets references into both documents, so its changes are in what is dumped below. As a
    // plain function pointer it takes only lambdas that capture nothing.
    edit(levels["levels"], items["items"]);
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before a program is started on the folder.
    std::ofstream(folder / "levels.json") << levels.dump();
    std::ofstream(folder / "items.json") << items.dump();
    return folder;
}

// Two levels, the second with two cylinders from a pool of one.
std::filesystem::path SecondLevelOverItsPool(const TempDir& temp) {
    return ContentWith(temp, 2, [](nlohmann::json& levels, nlohmann::json& items) {
        levels[1]["items"][0]["item"] = "Cylinder";
        levels[1]["items"][1]["item"] = "Cylinder";
        // The pool size holds for both levels, so level 1 passes only while it needs no more than
        // one cylinder.
        for (nlohmann::json& pool : items)
            if (pool["shape"] == "Cylinder") pool["poolSize"] = 1;
    });
}

TEST(LevelsCheckTest, PrintsOneLinePerLevelAndFailsTheLevelThatIsWrong) {
    TempDir temp;
    const std::filesystem::path content = SecondLevelOverItsPool(temp);
    ProgramRun run = Sinkhole("--content '" + content.string() + "' levels check --clear-times");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    // The expected row stops before the clear time, which is measured by the run. The 8 / 10 and 0
    // are the counts of the shipped first level and change with it.
    EXPECT_NE(run.output.find("| level | items (1st / 2nd) | obstacles | clear time (s) |\n|---|---|---|---|\n| 1 "
                              "| 8 / 10 | 0 | "),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(" | fails |\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("level  1  stage 1:  8 items  stage 2: 10 items  obstacles:  0  cleared in"),
              std::string::npos)
        << run.output;
    const size_t second = run.output.find("level  2 ");
    ASSERT_NE(second, std::string::npos) << run.output;
    // If no newline follows, `find` returns npos and the length is still larger than what is left,
    // so `substr` takes the rest of the output.
    const std::string line = run.output.substr(second, run.output.find('\n', second) - second);
    EXPECT_NE(line.find("fail: 2 items of a shape whose pool holds 1"), std::string::npos) << line;
    EXPECT_NE(run.output.find("1 of 2 levels pass"), std::string::npos) << run.output;
}

TEST(LevelsCheckTest, AContentFaultOrAnUnknownWordStopsBeforeAnyLevelIsPlayed) {
    TempDir temp;
    const std::filesystem::path content = ContentWith(
        temp, 1, [](nlohmann::json& levels, nlohmann::json&) { levels[0]["items"][0]["item"] = "Torus"; });
    ProgramRun broken = Sinkhole("--content '" + content.string() + "' levels check");
    EXPECT_EQ(broken.exitCode, 3) << broken.output;
    EXPECT_NE(broken.output.find("levels.json, level 1, item 1"), std::string::npos) << broken.output;
    // Level lines pad the number to two places, while the error above says "level 1," with one
    // space. The search therefore finds a played level and not the error message.
    EXPECT_EQ(broken.output.find("level  1 "), std::string::npos) << broken.output;

    ProgramRun unknown = Sinkhole("levels play");
    EXPECT_EQ(unknown.exitCode, 2) << unknown.output;
    EXPECT_NE(unknown.output.find("usage: sinkhole [--content DIR] levels check [--write-stars] [--clear-times]"), std::string::npos);
}

TEST(LevelsCheckTest, WriteStarsGivesEveryLevelThatPassesItsStarTimesFromTheBotsClear) {
    TempDir temp;
    // Level 2 fails: it keeps the times it had; the skins stay as they were.
    const std::filesystem::path content = SecondLevelOverItsPool(temp);
    nlohmann::json progress = nlohmann::json::parse(std::ifstream(content / "progress.json"));
    const nlohmann::json skins = progress["skins"];
    // The outer braces become a JSON array because their elements are objects, not pairs that
    // begin with a string.
    progress["starTimes"] = {{{"level", 1}, {"threeStars", 1}, {"twoStars", 2}},
                             {{"level", 2}, {"threeStars", 7}, {"twoStars", 9}}};
    std::ofstream(content / "progress.json") << progress.dump();

    ProgramRun run = Sinkhole("--content '" + content.string() + "' levels check --write-stars");
    // The failing second level sets the exit code, yet the times of the first are still written.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("star times of 1 levels written to"), std::string::npos) << run.output;
    const nlohmann::json written = nlohmann::json::parse(std::ifstream(content / "progress.json"));
    EXPECT_EQ(written["skins"], skins);
    // Still two entries: level 1's times replace its old entry instead of being appended.
    ASSERT_EQ(written["starTimes"].size(), 2u) << written.dump();
    const nlohmann::json& first = written["starTimes"][0];
    EXPECT_EQ(first["level"], 1);
    // The bot's clear of level 1, as the game counts a player's, from the log of its own run.
    const size_t at = run.output.find("cleared in ");
    ASSERT_NE(at, std::string::npos);
    // 11 is the length of "cleared in ". `stod` reads the number there and stops at the first
    // character that cannot belong to it.
    const double bot = std::stod(run.output.substr(at + 11));
    // Its run took a little longer than its clear (the menu and the first tap come first).
    EXPECT_GE(first["threeStars"].get<double>(), bot * 0.8);
    // A bot clear of 20 seconds accepts three-star times from 16 to 25.
    EXPECT_LE(first["threeStars"].get<double>(), bot * 1.2 + 1);
    EXPECT_GT(first["twoStars"].get<double>(), first["threeStars"].get<double>());
    EXPECT_EQ(written["starTimes"][1], progress["starTimes"][1]);
    // The game reads what was written.
    EXPECT_TRUE(LoadGameContent(content).error.empty());
}

// docs/difficulty.md's clear-time table, printed by `levels check --clear-times`, lists the levels of the
// content with their items and obstacles; a level changed without the table printed again fails here.
TEST(DifficultyDocTest, TheClearTimeTableFollowsTheContent) {
    std::ifstream file(SINKHOLE_DIFFICULTY_DOC);
    ASSERT_TRUE(file) << SINKHOLE_DIFFICULTY_DOC;
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string doc((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t section = doc.find("## Clear times");
    ASSERT_NE(section, std::string::npos);
    std::vector<std::string> rows;
    // The text runs from the heading to the end of the file, so table rows in a later section
    // would be counted too.
    std::istringstream lines(doc.substr(section));
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("| ") && !line.starts_with("| level")) rows.push_back(line);
    const GameContent content = LoadGameContent(ShippedContentDir()).content;
    // This must stop the test on a mismatch, since the loop looks up a level for each row.
    ASSERT_EQ(rows.size(), static_cast<size_t>(content.levels.LevelsAmount()))
        << "run `sinkhole levels check --clear-times` and paste its table into docs/difficulty.md";
    for (size_t i = 0; i < rows.size(); ++i) {
        const LevelCounts counts = CountLevel(*content.levels.GetLevelByNumber(static_cast<int>(i) + 1));
        // The prefix ends where the clear time begins, so a new time alone does not fail the test.
        // A level with 8 and 10 items gives "| 1 | 8 / 10 | 0 | ".
        const std::string expected = "| " + std::to_string(i + 1) + " | " + std::to_string(counts.firstStageItems) +
                                     " / " + std::to_string(counts.secondStageItems) + " | " +
                                     std::to_string(counts.obstacles) + " | ";
        EXPECT_TRUE(rows[i].starts_with(expected)) << rows[i] << "\nexpected " << expected;
        // A failing level's row can still have the right counts, so the prefix alone would let it
        // through.
        EXPECT_EQ(rows[i].find("fails"), std::string::npos) << rows[i];
    }
}

}  // namespace
