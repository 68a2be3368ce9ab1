// Autoplay plays every authored level through the pointer a player uses. A level it cannot clear is a fault
// of the content (or of the game), never a reason to loosen this test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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

TEST(AutoplayTest, RunningOutOfTimeNamesLevelAndStage) {
    TempDir temp;
    ProgramRun run =
        Sinkhole("--headless --autoplay --max-seconds 1 --data-dir '" + temp.path.string() + "'");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.output.find("could not finish level 1, stage 1"), std::string::npos) << run.output;
}

}  // namespace
