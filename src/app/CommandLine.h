#pragma once
// The sinkhole command line: options for a run of the game, or the prefs tool.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct Options {
    static constexpr double DEFAULT_AUTOPLAY_SECONDS = 3600;

    bool headless = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    bool autoplay = false;
    std::optional<int> levels;         // levels autoplay completes before it stops; default all of them once
    std::optional<double> maxSeconds;  // simulated time autoplay may take before it gives up
    std::optional<std::int64_t> frames;
    std::optional<double> seconds;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::filesystem::path> contentDir;
    std::optional<std::filesystem::path> logFile;
    std::optional<std::uint64_t> seed;
    int width = 1080;
    int height = 1920;
    float dpi = 420;
    // `prefs VERB ...`: everything after the word prefs.
    std::optional<std::vector<std::string>> prefs;
};

struct ParsedCommandLine {
    Options options;
    std::string error;  // empty when the command line is valid
};

ParsedCommandLine ParseCommandLine(std::span<const std::string> args);
std::string UsageText();
