#pragma once
// A headless run with nothing to end it says so as it starts, then once a minute of wall-clock time with
// the frames played, so that a terminal left alone does not look hung.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class EndlessRunReminder {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds INTERVAL{60};

    static std::string Text(std::uint64_t frames) {
        return "Headless: " + std::to_string(frames) +
               " frames played; runs until interrupted (Ctrl-C), or use --frames, --seconds or --autoplay";
    }

    explicit EndlessRunReminder(Clock::time_point start) : _due(start + INTERVAL) {}

    // The reminder due at `now`, after `frames` frames, or nothing.
    std::optional<std::string> Due(Clock::time_point now, std::uint64_t frames) {
        if (now < _due) return std::nullopt;
        _due = now + INTERVAL;
        return Text(frames);
    }

private:
    Clock::time_point _due;
};
