// A frame of steady play allocates nothing, Bullet and SQLite included. The benchmarks' counting allocator
// takes the place of malloc in this whole program, so it counts every allocation of the frame exactly.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/GameController.h"
#include "support/CountingAllocator.h"
#include "support/SteadyPlay.h"

namespace {

using namespace steady_play;

bool InPlay() {
    const GameController::LevelState state = GameController::CurrentState();
    return state == GameController::LevelState::First || state == GameController::LevelState::Second;
}

TEST(SteadyPlayTest, AFrameOfPlayAllocatesNothing) {
    for (const LevelChoice choice : {FIRST_LEVEL, MIDDLE_LEVEL, LARGEST_LEVEL}) {
        PlayScene play(SINKHOLE_SHIPPED_CONTENT_DIR, choice);
        // Ten seconds of dragging the hole, up to an obstacle that may end the run: its end is no steady play.
        int played = 0;
        std::uint64_t allocations = 0;
        for (; played < 600; ++played) {
            const std::uint64_t before = bench::AllocationCount();
            play.engine->Step();
            if (!InPlay()) break;
            allocations += bench::AllocationCount() - before;
        }
        EXPECT_GT(played, 200) << "level " << play.level;
        EXPECT_EQ(allocations, 0u) << "level " << play.level << ", " << played << " frames";
    }
}

}  // namespace
