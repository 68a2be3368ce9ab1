/*
 * Checks when the reminder for an endless headless run falls due and what it says, on made-up
 * times so that nothing waits.
 */
#include "app/EndlessRunReminder.h"

#include <gtest/gtest.h>

namespace {

TEST(EndlessRunReminderTest, RemindsOnceAMinuteWithTheFramesPlayed) {
    const auto start = EndlessRunReminder::Clock::time_point{} + std::chrono::hours(1);
    EndlessRunReminder reminder(start);
    EXPECT_FALSE(reminder.Due(start + std::chrono::seconds(59), 100));
    EXPECT_EQ(reminder.Due(start + std::chrono::seconds(61), 3600),
              "Headless: 3600 frames played; runs until interrupted (Ctrl-C), or use --frames, --seconds or "
              "--autoplay");
    // 39 seconds after the reminder at 61 is too soon; 122 is 61 seconds after it.
    EXPECT_FALSE(reminder.Due(start + std::chrono::seconds(100), 6000)) << "the next one a minute later";
    EXPECT_TRUE(reminder.Due(start + std::chrono::seconds(122), 7300));
}

}  // namespace
