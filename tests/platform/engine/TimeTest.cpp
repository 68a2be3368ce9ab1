/*
 * Tests the engine's clocks: scaled game time, real time, fixed physics steps, the wall clock, the
 * age of the process and the paced frame clock. The tests on EngineTest run frames of a virtual
 * 1/60 s, so their sums are exact up to rounding. The process age and the paced clock are measured
 * against real time and therefore get only bounds.
 */
#include "platform/engine/Clock.h"

#include <chrono>
#include <optional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "support/EngineTest.h"

namespace {

using TimeTest = EngineTest;

// Set while this test program starts, after the kernel started its process.
const std::chrono::steady_clock::time_point g_testProgramLoaded = std::chrono::steady_clock::now();

// Reads the same DeltaTime from both callbacks: inside FixedUpdate it gives the step length,
// inside Update the frame length.
class DeltaProbe : public Copyable<DeltaProbe> {
public:
    void FixedUpdate() override { fixedDelta = Time::DeltaTime(); }
    void Update() override { frameDelta = Time::DeltaTime(); }
    float fixedDelta = 0, frameDelta = 0;
};

TEST_F(TimeTest, ScaledAndRealClocks) {
    Frames(60);
    EXPECT_NEAR(Time::GameTime(), 1.0f, 1e-4f);
    EXPECT_NEAR(Time::RealTime(), 1.0f, 1e-4f);
    EXPECT_EQ(Time::FrameCount(), 60u);
    Time::SetTimeScale(0.5f);
    Frames(60);
    // The second 60 frames add half a second of game time but a whole second of real time.
    EXPECT_NEAR(Time::GameTime(), 1.5f, 1e-4f);
    EXPECT_NEAR(Time::RealTime(), 2.0f, 1e-4f);
    EXPECT_NEAR(Time::DeltaTime(), 1.0f / 120, 1e-6f);
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.0f / 60, 1e-6f);
}

TEST_F(TimeTest, FixedStepsFollowGameTimeAndStopAtScaleZero) {
    auto* probe = GameObject::Create("p")->AddComponent<DeltaProbe>();
    Frames(60);
    // One second of game time holds 1 / 0.02 = 50 steps.
    EXPECT_EQ(engine.Clock().stepsSimulated, 50u);
    EXPECT_FLOAT_EQ(probe->fixedDelta, 0.02f);
    EXPECT_NEAR(probe->frameDelta, 1.0f / 60, 1e-6f);
    Time::SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(engine.Clock().stepsSimulated, 50u);
}

TEST_F(TimeTest, LongFramesAreCappedForGameTimeAndPhysics) {
    auto* clock = new VirtualFrameClock(2.0);
    // The engine takes ownership of the clock, whose every frame lasts 2 s.
    Engine slow{std::unique_ptr<FrameClock>(clock)};
    slow.Step();
    EXPECT_NEAR(slow.Clock().gameTime, 1.0 / 3.0, 1e-9);
    EXPECT_NEAR(slow.Clock().realTime, 2.0, 1e-9);
    // A third of a second would hold 16 steps of 0.02 s, so the steps of one frame have a tighter
    // limit of their own.
    EXPECT_EQ(slow.Clock().stepsSimulated, 8u);
}

TEST_F(TimeTest, WallClockCanBeSet) {
    auto fixed = std::chrono::sys_days{std::chrono::year{2026} / 12 / 23};
    WallClock::Set([fixed] { return WallClock::TimePoint(fixed); });
    EXPECT_EQ(WallClock::Now(), WallClock::TimePoint(fixed));
    // The replaced clock is shared state and must be put back for later tests. The check after it
    // allows ten years below the fixed time, so it holds on hosts whose date is earlier.
    WallClock::Reset();
    EXPECT_GT(WallClock::Now(), WallClock::TimePoint(fixed) - std::chrono::hours(24 * 365 * 10));
}

TEST(ProcessStartTest, TheStartTicksAreTheFieldAfterTheCommandNameCounted) {
    // After the command name come the state letter and 18 numbers, then the start ticks as the
    // 20th item. Counting must begin at the last closing parenthesis, or the second case would be
    // counted from inside the name.
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4242 999 7\n";
    struct Case {
        std::string stat;
        std::optional<unsigned long long> ticks;
    } cases[] = {
        {"123 (sinkhole)" + tail, 4242},
        {"123 (a) (b c) d)" + tail, 4242},  // a command name may hold parentheses and spaces
        {"123 (sinkhole) S 1 2 3", std::nullopt},
        {"123 (sinkhole) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 12x 999", std::nullopt},
        {"123 sinkhole S 1 2", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ProcessStartTicks(c.stat), c.ticks) << c.stat;
}

TEST(ProcessStartTest, CountsFromBeforeTheProgramWasLoaded) {
    // Measured before the age, so the time that passes between the two readings can only help the
    // first check.
    const double loaded =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - g_testProgramLoaded).count();
    const double age = SecondsSinceProcessStart();
    EXPECT_GE(age, loaded);
    EXPECT_LT(age, loaded + 60) << "not the age of this process";
}

TEST(PacedFrameClockTest, EachFrameLastsAtLeastTheInterval) {
    PacedFrameClock clock(0.01);
    // The bound sits 0.1 ms under the interval to allow for rounding.
    for (int i = 0; i < 3; ++i) EXPECT_GE(clock.NextDelta(), 0.0099);
}

}  // namespace
