/*
 * Checks that a named timer can be found, sums the time of its scopes, and stands still while
 * timing is switched off.
 */
#include "platform/engine/FrameTimer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Timers are looked up by name, so this text must match the one passed to Find.
FrameTimer g_probe("frame timer test");

TEST(FrameTimerTest, FoundByNameAndSumsItsScopes) {
    EXPECT_EQ(FrameTimer::Find("frame timer test"), &g_probe);
    EXPECT_EQ(FrameTimer::Find("no such timer"), nullptr);
    // The engine's own parts are there to be read.
    EXPECT_NE(FrameTimer::Find("frame calls"), nullptr);

    FrameTimer::SetTiming(true);
    // Measuring from a starting value keeps the checks independent of time already summed in this
    // global timer.
    const double before = g_probe.Seconds();
    {
        TimedScope timed(g_probe);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double once = g_probe.Seconds() - before;
    EXPECT_GE(once, 0.002);
    { TimedScope timed(g_probe); }
    EXPECT_GE(g_probe.Seconds() - before, once);

    // Switched off, a scope adds nothing.
    FrameTimer::SetTiming(false);
    const double untimed = g_probe.Seconds();
    {
        TimedScope timed(g_probe);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(g_probe.Seconds(), untimed);
}

}  // namespace
