#include "platform/engine/Clock.h"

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
}  // namespace

WallClock::TimePoint WallClock::Now() {
    std::lock_guard lock(g_wallMutex);
    return g_wallSource ? g_wallSource() : std::chrono::system_clock::now();
}

void WallClock::Set(std::function<TimePoint()> source) {
    std::lock_guard lock(g_wallMutex);
    g_wallSource = std::move(source);
}

void WallClock::Reset() {
    Set({});
}
