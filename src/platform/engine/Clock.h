#pragma once
// Where the frame delta and the wall-clock time come from: real clocks when playing, virtual ones in tests
// and headless runs.
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

class FrameClock {
public:
    virtual ~FrameClock() = default;
    // Seconds of real time since the previous call (the first call measures from construction).
    virtual double NextDelta() = 0;
};

class SteadyFrameClock final : public FrameClock {
public:
    double NextDelta() override;

private:
    std::chrono::steady_clock::time_point _last = std::chrono::steady_clock::now();
};

// Real time, paced: each call first sleeps until a whole frame interval has passed since the previous one,
// so a headless run goes at the wall clock's speed instead of as fast as the CPU allows.
class PacedFrameClock final : public FrameClock {
public:
    explicit PacedFrameClock(double interval = 1.0 / 60.0) : _interval(interval) {}
    double NextDelta() override;

private:
    double _interval;
    std::chrono::steady_clock::time_point _last = std::chrono::steady_clock::now();
};

// A fixed delta every frame and no sleeping: frames run as fast as the CPU allows.
class VirtualFrameClock final : public FrameClock {
public:
    explicit VirtualFrameClock(double delta = 1.0 / 60.0) : _delta(delta) {}
    double NextDelta() override { return _delta; }

private:
    double _delta;
};

// Wall-clock UTC, replaceable so tests can set the date.
class WallClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    static TimePoint Now();
    static void Set(std::function<TimePoint()> source);
    // From now on the wall clock reads `start` plus the real time of the engine's frames, from any thread,
    // so that simulated seconds count as seconds of the day.
    static void FollowFrames(TimePoint start);
    static void Reset();
    // Called by the engine once a frame with its real time since it was made.
    static void SetFrameRealTime(double seconds);
};

// Seconds since the kernel started this process, the loading of its libraries included; at most one clock
// tick (10 ms on Linux) more than the truth, as the kernel keeps the start in whole ticks. Where the kernel
// does not say, the time since this program's static data was set up.
double SecondsSinceProcessStart();
// Seconds since this program's static data was set up, on the steady clock: after the loader brought in its
// libraries and before main; finer than the process's start, which the kernel keeps in whole ticks.
double SecondsSinceProgramStart();
// The start time in clock ticks after boot from the text of /proc/PID/stat; none when it is malformed.
std::optional<unsigned long long> ProcessStartTicks(std::string_view stat);
