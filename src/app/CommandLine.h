#pragma once
// The sinkhole command line: options for a run of the game, or a tool such as prefs. One table of rows
// drives the parsing, the usage text and the README's check, so an option is added as one row.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/OperatorSettings.h"
#include "platform/sdk/consent/ConsentPlugin.h"

struct Options {
    static constexpr double DEFAULT_AUTOPLAY_SECONDS = 3600;

    bool headless = false;
    bool realtime = false;  // headless, paced to the wall clock
    bool offline = false;   // the network counts as unreachable
    bool verbose = false;
    bool help = false;
    bool version = false;
    bool autoplay = false;
    bool revive = false;               // autoplay accepts the revive and watches the rewarded ad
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
    bool stats = false;                   // print frames per second and draw calls while windowed
    bool noVsync = false;                 // the window does not wait for the display; the game paces it
    std::optional<std::string> language;  // the interface's language code; else the system's
    bool dev = false;  // the developer row (level, colour and skip buttons) on the start menu
    std::vector<SettingValue> settings;  // operator settings for this run, checked, applied in order
    // The answers to native dialogs, in order (a button's caption or "dismiss"); given, they answer the
    // dialogs even in a window.
    std::optional<std::vector<std::string>> dialogAnswers;
    // The consent plugin's answers for this run, given instead of asking.
    std::optional<ConsentAnswers> consent;
    std::optional<std::filesystem::path> record;  // write the run's inputs to this file
    std::optional<std::filesystem::path> replay;  // play a recorded run's inputs back, headless
    // `prefs VERB ...`: everything after the word prefs.
    std::optional<std::vector<std::string>> prefs;
    // `events VERB`: everything after the word events.
    std::optional<std::vector<std::string>> events;
    // `levels check`: everything after the word levels.
    std::optional<std::vector<std::string>> levelTool;
    // `edit ...`: the level editor, with everything after the word edit.
    std::optional<std::vector<std::string>> editTool;
    // Render every level's two playgrounds from above into this PNG and exit.
    std::optional<std::filesystem::path> contactSheet;
};

// One option. `value` is the placeholder of its value in the usage text, empty for a flag. `parse` reads
// the value (empty for a flag) into the options and returns what is wrong with it, e.g. "takes a positive
// number", or nothing; the parser puts the option's name in front. An option given twice is parsed twice:
// a row whose parse collects (e.g. appends to a vector) is repeatable, the others keep the last value.
// CommandLine.cpp has parsers for flags, paths and numbers; a captureless lambda serves any other value.
struct OptionRow {
    std::string_view name;
    std::string_view value;
    std::string_view help;
    std::string (*parse)(std::string_view value, Options& options);
    std::string_view alias = {};  // a second spelling, e.g. -h
};

// A word that hands the rest of the command line to a tool, e.g. `prefs set KEY int 5`.
struct SubcommandRow {
    std::string_view word;
    std::string_view synopsis;  // its usage line after "sinkhole "
    std::optional<std::vector<std::string>> Options::*rest;
};

std::span<const OptionRow> OptionTable();
std::span<const SubcommandRow> SubcommandTable();

struct ParsedCommandLine {
    Options options;
    std::string error;  // empty when the command line is valid
};

// An option with a value takes it from the next argument or after "=" ("--frames=5"); a next argument
// beginning with "--" is an option forgotten its value, not the value.
ParsedCommandLine ParseCommandLine(std::span<const std::string> args);
std::string UsageText();
// The manual page sinkhole(6) in roff, from the same tables as the usage text, so the two never differ.
std::string ManPage(std::string_view version);
// Text for roff, as in a manual page: backslashes and dashes escaped, and a line never begins with a
// control character.
std::string Roff(std::string_view text);
// What a usage error prints: the fault and where to read more, two lines.
std::string UsageErrorText(std::string_view error);
// The command line as the log may repeat it: "sinkhole ARGS", every secret setting shown as set.
std::string ShownCommandLine(std::span<const std::string> args);
