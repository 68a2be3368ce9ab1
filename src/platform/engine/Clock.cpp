#include "platform/engine/Clock.h"

#include <atomic>
#include <mutex>
#include <thread>

double SteadyFrameClock::NextDelta() {
    auto now = std::chrono::steady_clock::now();
    double delta = std::chrono::duration<double>(now - _last).count();
    _last = now;
    return delta;
}

double PacedFrameClock::NextDelta() {
    std::this_thread::sleep_until(_last + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(_interval)));
    auto now = std::chrono::steady_clock::now();
    double delta = std::chrono::duration<double>(now - _last).count();
    _last = now;
    return delta;
}

namespace {
std::mutex g_wallMutex;
std::function<WallClock::TimePoint()> g_wallSource;
// Written by the main thread's frames, read by whichever thread asks the time.
std::atomic<double> g_frameRealTime{0};
}  // namespace

WallClock::TimePoint WallClock::Now() {
    std::lock_guard lock(g_wallMutex);
    return g_wallSource ? g_wallSource() : std::chrono::system_clock::now();
}

void WallClock::Set(std::function<TimePoint()> source) {
    std::lock_guard lock(g_wallMutex);
    g_wallSource = std::move(source);
}

void WallClock::FollowFrames(TimePoint start) {
    Set([start] {
        return start + std::chrono::duration_cast<TimePoint::duration>(
                           std::chrono::duration<double>(g_frameRealTime.load(std::memory_order_relaxed)));
    });
}

void WallClock::Reset() {
    Set({});
}

void WallClock::SetFrameRealTime(double seconds) {
    g_frameRealTime.store(seconds, std::memory_order_relaxed);
}
