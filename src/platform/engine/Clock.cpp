/*
 * Measures frame deltas and the age of the process, and supplies a wall-clock time that can be
 * replaced. The real-time frame clocks keep the moment of the previous call on the steady clock,
 * so a change of the system date does not affect them. WallClock asks one source shared by the
 * whole process and guarded by a mutex; FollowFrames installs a source that adds the frames' real
 * time, which reaches it through an atomic.
 */
#include "platform/engine/Clock.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

double SteadyFrameClock::NextDelta() {
    auto now = std::chrono::steady_clock::now();
    double delta = std::chrono::duration<double>(now - _last).count();
    _last = now;
    return delta;
}

// The delta is measured after the sleep, so oversleeping counts in it. With an interval of 20 ms,
// a frame that took 12 ms sleeps for about 8; one that took 30 ms does not sleep and returns about
// 0.03.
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
    // The source runs under this lock, so it must not call Now or Set itself: the mutex is not
    // recursive.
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

namespace {
// Before the other static data of the program, so that it marks the program's start.
__attribute__((init_priority(101))) const std::chrono::steady_clock::time_point g_programLoaded =
    std::chrono::steady_clock::now();
}  // namespace

std::optional<unsigned long long> ProcessStartTicks(std::string_view stat) {
    // The command name (field 2) is in parentheses and may hold spaces and parentheses of its own; the
    // start time is field 22, the 20th after it.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(nameEnd + 1);
    for (int field = 3;; ++field) {
        const size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        const std::string_view value = rest.substr(0, rest.find_first_of(" \n"));
        if (field == 22) {
            unsigned long long ticks = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ticks);
            // Trailing characters make the field malformed: for "12x" the parse stops at the x,
            // short of the field's end, and nothing is returned.
            if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
            return ticks;
        }
        rest.remove_prefix(value.size());
    }
}

double SecondsSinceProcessStart() {
    std::ifstream file("/proc/self/stat");
    const std::string stat{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    timespec boot{};
    const std::optional<unsigned long long> start = ProcessStartTicks(stat);
    // The kernel counts the start on the boot clock.
    if (start && ticksPerSecond > 0 && clock_gettime(CLOCK_BOOTTIME, &boot) == 0)
        return static_cast<double>(boot.tv_sec) + static_cast<double>(boot.tv_nsec) * 1e-9 -
               static_cast<double>(*start) / static_cast<double>(ticksPerSecond);
    return SecondsSinceProgramStart();
}

double SecondsSinceProgramStart() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - g_programLoaded).count();
}
