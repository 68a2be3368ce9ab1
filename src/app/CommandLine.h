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
    // The screen: headless 1080 x 1920 at 420 dpi unless given; a window opens at 540 x 960 and takes its
    // dpi from the display.
    std::optional<int> width;
    std::optional<int> height;
    std::optional<float> dpi;
    // Render frame screenshotFrame (1 = the first) to this PNG and exit.
    std::optional<std::filesystem::path> screenshot;
    std::int64_t screenshotFrame = 1;
    bool stats = false;  // print frames per second and draw calls while windowed
    // `prefs VERB ...`: everything after the word prefs.
    std::optional<std::vector<std::string>> prefs;
};

struct ParsedCommandLine {
    Options options;
    std::string error;  // empty when the command line is valid
};

ParsedCommandLine ParseCommandLine(std::span<const std::string> args);
std::string UsageText();
