#pragma once
// The debug log: info, warning and error lines, sent to every installed sink.
// Lines are the message text as given, with control characters and backslashes escaped (see EscapedText)
// so that one message is always one line; a sink may add a level tag before it.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

enum class LogLevel { Info, Warning, Error };
std::string_view ToString(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

class Debug {
public:
    static void Log(std::string_view message) { Write(LogLevel::Info, message); }
    static void LogWarning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void LogError(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Sinks live until removed. Safe from any thread.
    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    // Standard error is the sink a program starts with; tests and tools may switch it off.
    static void SetStderrEnabled(bool enabled);
};

// Appends lines to a file, flushing each one so that a crash loses nothing already logged.
class FileLogSink final : public LogSink {
public:
    explicit FileLogSink(std::FILE* file) : _file(file) {}
    ~FileLogSink() override;
    // Returns null when the file cannot be opened for appending. Every line starts with its UTC time;
    // runLine, written first, marks where this run begins in a file that several runs share.
    static std::shared_ptr<FileLogSink> Open(const std::string& path, std::string_view runLine);
    void Write(LogLevel level, std::string_view message) override;

private:
    std::FILE* _file;
};

struct LogLine {
    LogLevel level;
    std::string text;
};

// Collects lines in memory while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    bool Contains(std::string_view text) const;
    size_t Count(std::string_view text) const;
    void Clear();

private:
    class Sink;
    std::shared_ptr<Sink> _sink;
};
