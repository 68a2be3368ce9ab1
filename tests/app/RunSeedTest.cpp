// Where a run's random numbers start: the system's for a player, a fixed seed for everything repeatable.
#include <gtest/gtest.h>

#include <set>

#include "app/Game.h"
#include "platform/engine/Random.h"

namespace {

// The rate-us share is drawn like this from the run's generator; twenty players must not all share one.
TEST(RunSeedTest, PlayersWindowsDrawTheirOwnNumbers) {
    Options player;
    std::set<int> shares;
    for (int install = 0; install < 20; ++install) {
        Random::InitState(RunSeed(player, /*windowed=*/true));
        shares.insert(Random::Range(1, 100));
    }
    EXPECT_GE(shares.size(), 10u);
    Random::InitState(Random::DEFAULT_SEED);
}

TEST(RunSeedTest, RepeatableRunsKeepTheFixedSeedAndAGivenSeedAlwaysWins) {
    Options headless;
    headless.headless = true;
    Options bot;
    bot.autoplay = true;
    Options screenshot;
    screenshot.screenshot = "frame.png";
    Options sheet;
    sheet.contactSheet = "sheet.png";
    EXPECT_EQ(RunSeed(headless, false), Random::DEFAULT_SEED);
    EXPECT_EQ(RunSeed(headless, false), RunSeed(headless, false));
    EXPECT_EQ(RunSeed(bot, true), Random::DEFAULT_SEED);
    EXPECT_EQ(RunSeed(screenshot, true), Random::DEFAULT_SEED);
    EXPECT_EQ(RunSeed(sheet, true), Random::DEFAULT_SEED);
    for (bool windowed : {false, true}) {
        Options given;
        given.seed = 42;
        EXPECT_EQ(RunSeed(given, windowed), 42u);
    }
}

}  // namespace
