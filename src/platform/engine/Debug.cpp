/*
 * Sends log lines to standard error and to the installed sinks, and provides sinks that write to a
 * file or to memory. Debug::Write escapes the text where needed, then holds one process-wide mutex
 * while it passes the line to the outputs, so lines from several threads do not mix and reach the
 * sinks in one order. The same mutex guards the sink list and the standard error switch.
 * LogCapture installs its sink when constructed and removes it when destroyed.
 */
#include "platform/engine/Debug.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/engine/Clock.h"
#include "platform/engine/EscapedText.h"

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    bool stderrEnabled = true;
};

// Built on first use, so that logging also works from the constructors of other static data.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "Info";
        case LogLevel::Warning:
            return "Warning";
        case LogLevel::Error:
            return "Error";
    }
    return "Info";
}

void Debug::Write(LogLevel level, std::string_view text) {
    // Every line goes through here, so no text from outside (a server's answer, a setting, the command
    // line) can split it into lines of its own or drive the terminal showing it.
    std::string escaped;
    const bool plain = IsPlainText(text);  // nearly every line: then nothing is copied
    if (!plain) escaped = EscapedText(text);
    const std::string_view message = plain ? text : std::string_view(escaped);
    LogState& state = State();
    // Held while the sinks write, so a sink must not log, or add or remove sinks, from its Write:
    // it would wait for a lock its own thread holds.
    std::lock_guard lock(state.mutex);
    if (state.stderrEnabled) {
        if (level == LogLevel::Info) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
        } else {
            std::string_view tag = ToString(level);
            std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(),
                         static_cast<int>(message.size()), message.data());
        }
    }
    for (const auto& sink : state.sinks) sink->Write(level, message);
}

void Debug::AddSink(std::shared_ptr<LogSink> sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

void Debug::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    std::erase(state.sinks, sink);
}

void Debug::SetStderrEnabled(bool enabled) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.stderrEnabled = enabled;
}

// The sink owns the file it was given. std::fclose needs a non-null one, which Open ensures by
// returning before it makes a sink.
FileLogSink::~FileLogSink() {
    std::fclose(_file);
}

namespace {
// UTC to the millisecond, so that lines of several runs in one file can be told apart and ordered. Written
// into a buffer on the stack, since every line of a log file takes one.
struct UtcStamp {
    explicit UtcStamp(std::chrono::system_clock::time_point now) {
        const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
        // The part of the second that std::tm cannot hold: 1234567 ms since the epoch leaves 567,
        // printed as .567.
        const auto millis =
            std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &utc);
        std::snprintf(text + length, sizeof(text) - length, ".%03dZ", static_cast<int>(millis));
    }
    char text[40];
};

}  // namespace

std::shared_ptr<FileLogSink> FileLogSink::Open(const std::string& path, std::string_view runLine) {
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) return nullptr;
    auto sink = std::make_shared<FileLogSink>(file);
    std::fprintf(file, "%s ===== %.*s =====\n", UtcStamp(WallClock::Now()).text,
                 static_cast<int>(runLine.size()), runLine.data());
    std::fflush(file);
    return sink;
}

// Has no lock of its own: calls through Debug::Write already come one at a time. The time is asked
// for under the log's lock, so a wall-clock source must not log.
void FileLogSink::Write(LogLevel level, std::string_view message) {
    std::string_view tag = ToString(level);
    std::fprintf(_file, "%s [%.*s] %.*s\n", UtcStamp(WallClock::Now()).text, static_cast<int>(tag.size()),
                 tag.data(), static_cast<int>(message.size()), message.data());
    std::fflush(_file);
}

class LogCapture::Sink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view message) override {
        // Separate from the log's mutex, because the readers below take only this one while other
        // threads may be logging.
        std::lock_guard lock(mutex);
        lines.push_back({level, std::string(message)});
    }
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

LogCapture::LogCapture() : _sink(std::make_shared<Sink>()) {
    Debug::AddSink(_sink);
}

LogCapture::~LogCapture() {
    Debug::RemoveSink(_sink);
}

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(_sink->mutex);
    return _sink->lines;
}

bool LogCapture::Contains(std::string_view text) const {
    return Count(text) > 0;
}

// Counts lines, not occurrences: "ab" in "abab" counts once. An empty text matches every line.
size_t LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(_sink->mutex);
    return static_cast<size_t>(
        std::count_if(_sink->lines.begin(), _sink->lines.end(),
                      [&](const LogLine& line) { return line.text.find(text) != std::string::npos; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(_sink->mutex);
    _sink->lines.clear();
}
