// A year of daily levels, each checked by the rules the game reads levels.json by; and days of them played
// by the bot through `levels check`: a week in every run of the suite, a year in the long tests
// (tests/app/CMakeLists.txt gives the number of days in SINKHOLE_DAILY_DAYS).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "RunSinkhole.h"
#include "app/GameContent.h"
#include "app/LevelsCheck.h"
#include "progress/DailyLevel.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

constexpr CalendarDay FIRST_DAY{2027, 1, 1};
constexpr int YEAR = 365;

std::vector<Level> Days(const GameContent& content, int days) {
    std::vector<Level> levels;
    const DailyRules rules = DailyRulesOf(content);
    for (int i = 0; i < days; ++i)
        levels.push_back(GenerateDailyLevel(CalendarDay::FromNumber(FIRST_DAY.Number() + i), rules));
    return levels;
}

TEST(DailyLevelYearTest, EveryDaysLevelKeepsTheContentsRules) {
    const GameContent content = LoadGameContent(ShippedContentDir()).content;
    for (const Level& level : Days(content, YEAR)) {
        EXPECT_EQ(MadeLevelFault(content, level), "") << level.editorName;
        EXPECT_GE(CountLevel(level).firstStageItems, 5) << level.editorName;
        EXPECT_GE(CountLevel(level).secondStageItems, 5) << level.editorName;
    }
}

// Run through ctest only, which says how many days.
TEST(DailyLevelYearTest, DISABLED_TheBotClearsEveryDay) {
    const char* given = std::getenv("SINKHOLE_DAILY_DAYS");
    const int days = given != nullptr ? std::atoi(given) : 0;
    ASSERT_GT(days, 0) << "SINKHOLE_DAILY_DAYS names no number of days";
    const GameContent content = LoadGameContent(ShippedContentDir()).content;
    TempDir temp;
    const std::filesystem::path folder = temp.path / "content";
    std::filesystem::copy(ShippedContentDir(), folder, std::filesystem::copy_options::recursive);
    nlohmann::ordered_json levels = nlohmann::ordered_json::parse(std::ifstream(folder / "levels.json"));
    levels["levels"] = nlohmann::ordered_json::array();
    for (const Level& level : Days(content, days)) levels["levels"].push_back(LevelRecord(level));
    std::ofstream(folder / "levels.json") << levels.dump();

    ProgramRun run = Sinkhole("--content '" + folder.string() + "' levels check");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(std::to_string(days) + " of " + std::to_string(days) + " levels pass"),
              std::string::npos)
        << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
}

}  // namespace
