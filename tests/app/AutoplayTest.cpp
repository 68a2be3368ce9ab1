// Autoplay plays every authored level through the pointer a player uses. A level it cannot clear is a fault
// of the content (or of the game), never a reason to loosen this test.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RunSinkhole.h"
#include "app/GameContent.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

namespace {

int AuthoredLevels() {
    return LoadGameContent(ShippedContentDir()).content.levels.LevelsAmount();
}

class AutoplayLevelTest : public ::testing::TestWithParam<int> {};

TEST_P(AutoplayLevelTest, ClearsTheLevel) {
    const int level = GetParam();
    TempDir temp;
    std::string dataDir = "--data-dir '" + (temp.path / "data").string() + "'";
    ASSERT_EQ(
        Sinkhole(dataDir + " prefs set 'settings_current level' text " + std::to_string(level)).exitCode, 0);

    ProgramRun run = Sinkhole("--headless --autoplay --levels 1 --max-seconds 400 --seed 7 " + dataDir);
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    EXPECT_NE(run.output.find("LEVEL COMPLETED " + std::to_string(level)), std::string::npos);
}

// One test per authored level, so they run side by side; a level added to the content gets its own.
INSTANTIATE_TEST_SUITE_P(EveryLevel, AutoplayLevelTest, ::testing::Range(1, AuthoredLevels() + 1));

// The bot's closing line: "... levels in 412.5 s; saw 2 interstitials, 3 revives, 3 rewarded ads".
int Met(const std::string& output, const std::string& kind) {
    const size_t saw = output.find("; saw ");
    const size_t at = output.find(" " + kind, saw);
    if (saw == std::string::npos || at == std::string::npos) return -1;
    return std::stoi(output.substr(output.rfind(' ', at - 1) + 1));
}

int LevelsWithObstacles(int levels) {
    const LevelsDatabase& authored = LoadGameContent(ShippedContentDir()).content.levels;
    int count = 0;
    for (int number = 1; number <= levels; ++number) {
        const std::vector<Level::ItemSave>& items = authored.GetLevelByNumber(number)->items;
        count +=
            std::any_of(items.begin(), items.end(), [](auto& i) { return i.type == ItemKind::Obstacle; });
    }
    return count;
}

// Headless frames come far faster than the wall clock, which pacing reads: the time of day follows them,
// so the bot meets the interstitials a player would and closes them. With --revive it also runs into an
// obstacle once in each level that has one, and watches the rewarded ad that buys the revive.
TEST(AutoplayTest, MeetsPacedInterstitialsAndWatchesARewardedAdForEachRevive) {
    constexpr int LEVELS = 5;
    for (const bool revive : {false, true}) {
        TempDir temp;
        ProgramRun run =
            Sinkhole("--headless --autoplay --levels " + std::to_string(LEVELS) +
                     (revive ? " --revive" : "") + " --seed 7 --data-dir '" + temp.path.string() + "'");
        ASSERT_EQ(run.exitCode, 0) << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000
                                                                                 : 0);
        EXPECT_GE(Met(run.output, "interstitials"), 1) << "revive " << revive;
        const int revives = revive ? LevelsWithObstacles(LEVELS) : 0;
        EXPECT_EQ(Met(run.output, "revives"), revives) << "revive " << revive;
        EXPECT_EQ(Met(run.output, "rewarded ads"), revives) << "revive " << revive;
    }
}

TEST(AutoplayTest, RunningOutOfTimeNamesLevelAndStage) {
    TempDir temp;
    ProgramRun run =
        Sinkhole("--headless --autoplay --max-seconds 1 --data-dir '" + temp.path.string() + "'");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("could not finish level 1, stage 1"), std::string::npos) << run.output;
}

}  // namespace
