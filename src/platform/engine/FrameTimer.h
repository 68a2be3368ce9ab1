#pragma once
// Wall-clock seconds spent in named parts of the frame, summed over the process's life, so that a benchmark
// can set each part against the whole frame it ran in. A timer is a static object beside the code it times;
// a timed scope reads the steady clock twice, a few tens of nanoseconds, and only while timing is switched
// on (off by default: a game's frames read no clock for it).
#include <chrono>
#include <string_view>

class FrameTimer {
public:
    static constexpr int MAX_TIMERS = 32;

    // The name must outlive the timer (a literal).
    explicit FrameTimer(std::string_view name);
    FrameTimer(const FrameTimer&) = delete;
    FrameTimer& operator=(const FrameTimer&) = delete;

    std::string_view Name() const { return _name; }
    double Seconds() const { return _seconds; }
    void Add(double seconds) { _seconds += seconds; }

    // The timer of that name, or null when no part of the program has one.
    static const FrameTimer* Find(std::string_view name);

    // Whether timed scopes add to their timers; scopes already open keep what they began with.
    static void SetTiming(bool on) { s_timing = on; }
    static bool Timing() { return s_timing; }

private:
    static inline bool s_timing = false;
    std::string_view _name;
    double _seconds = 0;
};

// Adds the time its scope takes to a timer.
class TimedScope {
public:
    explicit TimedScope(FrameTimer& timer)
        : _timer(timer),
          _timing(FrameTimer::Timing()),
          _started(_timing ? std::chrono::steady_clock::now() : Started{}) {}
    ~TimedScope() {
        if (_timing)
            _timer.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - _started).count());
    }
    TimedScope(const TimedScope&) = delete;
    TimedScope& operator=(const TimedScope&) = delete;

private:
    using Started = std::chrono::steady_clock::time_point;
    FrameTimer& _timer;
    bool _timing;
    Started _started;
};
