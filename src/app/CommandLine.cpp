#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

template <class T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

}  // namespace

std::string UsageText() {
    return "usage: sinkhole [options]\n"
           "       sinkhole [--data-dir DIR] prefs list | get KEY | set KEY int|float|text VALUE | delete "
           "KEY\n"
           "\n"
           "options:\n"
           "  --headless         no window: virtual clock at 60 frames a second, as fast as the CPU allows\n"
           "  --frames N         stop after N frames\n"
           "  --seconds S        stop after S seconds of simulated real time\n"
           "  --data-dir DIR     where the saved progress lives (default $XDG_DATA_HOME/sinkhole)\n"
           "  --content DIR      the game's content folder (default: the installed or source content/)\n"
           "  --log FILE         also append the log to FILE\n"
           "  --seed N           seed of the random generator\n"
           "  --width W          screen width in pixels (headless 1080, window 540)\n"
           "  --height H         screen height in pixels (headless 1920, window 960)\n"
           "  --dpi D            screen density (headless 420; a window asks its display)\n"
           "  --screenshot FILE  render a frame to a PNG file and exit (works without a display server)\n"
           "  --screenshot-frame N  the frame to render (default 1)\n"
           "  --stats            print frames per second, draw calls and triangles once a second\n"
           "  --autoplay         a bot plays through the pointer: taps, drags, declines revives\n"
           "  --levels N         with --autoplay: stop after N completed levels (default: every level once)\n"
           "  --max-seconds S    with --autoplay: give up after S simulated seconds (default 3600)\n"
           "  --verbose          print a status line every simulated second\n"
           "  --help             this text\n"
           "  --version          the version\n";
}

ParsedCommandLine ParseCommandLine(std::span<const std::string> args) {
    ParsedCommandLine result;
    Options& o = result.options;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "prefs") {
            o.prefs = std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            return result;
        }
        if (arg == "--headless") {
            o.headless = true;
            continue;
        }
        if (arg == "--autoplay") {
            o.autoplay = true;
            continue;
        }
        if (arg == "--verbose") {
            o.verbose = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--stats") {
            o.stats = true;
            continue;
        }
        if (arg == "--version") {
            o.version = true;
            continue;
        }
        if (i + 1 >= args.size())
            return fail(arg.starts_with("--") ? arg + " needs a value" : "unknown argument " + arg);
        const std::string& value = args[++i];
        if (arg == "--frames") {
            std::int64_t n = 0;
            if (!ParseNumber(value, n) || n < 1) return fail("--frames takes a whole number of at least 1");
            o.frames = n;
        } else if (arg == "--seconds") {
            double s = 0;
            if (!ParseNumber(value, s) || !std::isfinite(s) || s <= 0)
                return fail("--seconds takes a positive number");
            o.seconds = s;
        } else if (arg == "--levels") {
            int n = 0;
            if (!ParseNumber(value, n) || n < 1) return fail("--levels takes a whole number of at least 1");
            o.levels = n;
        } else if (arg == "--max-seconds") {
            double s = 0;
            if (!ParseNumber(value, s) || !std::isfinite(s) || s <= 0)
                return fail("--max-seconds takes a positive number");
            o.maxSeconds = s;
        } else if (arg == "--data-dir") {
            o.dataDir = value;
        } else if (arg == "--content") {
            o.contentDir = value;
        } else if (arg == "--log") {
            o.logFile = value;
        } else if (arg == "--seed") {
            std::uint64_t seed = 0;
            if (!ParseNumber(value, seed)) return fail("--seed takes a whole number of at least 0");
            o.seed = seed;
        } else if (arg == "--screenshot") {
            o.screenshot = value;
        } else if (arg == "--screenshot-frame") {
            std::int64_t n = 0;
            if (!ParseNumber(value, n) || n < 1)
                return fail("--screenshot-frame takes a whole number of at least 1");
            o.screenshotFrame = n;
        } else if (arg == "--width" || arg == "--height") {
            int n = 0;
            if (!ParseNumber(value, n) || n < 1 || n > 16384)
                return fail(arg + " takes a whole number from 1 to 16384");
            (arg == "--width" ? o.width : o.height) = n;
        } else if (arg == "--dpi") {
            float d = 0;
            if (!ParseNumber(value, d) || !std::isfinite(d) || d <= 0 || d > 10000)
                return fail("--dpi takes a positive number");
            o.dpi = d;
        } else {
            return fail("unknown option " + arg);
        }
    }
    if (o.screenshotFrame != 1 && !o.screenshot) return fail("--screenshot-frame goes with --screenshot");
    if (o.screenshot && o.headless) return fail("--screenshot draws, so it cannot go with --headless");
    if ((o.levels || o.maxSeconds) && !o.autoplay)
        return fail("--levels and --max-seconds go with --autoplay");
    return result;
}
