/*
 * Turns the program's arguments into a filled Options, and writes the usage text and the manual
 * page from the same two constant tables. ReadArguments walks the arguments once, finds the row
 * for each and calls the row's parse function, which checks the value and stores it in one field
 * of Options. An empty string means success throughout, and the first non-empty one ends the
 * reading and becomes the error. Only when every argument has been read do the checks on
 * combinations run, so they see the final options. The tables are constant, so the functions here
 * share no changing state.
 */
#include "app/CommandLine.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <utility>

#include "platform/device/OperatorSettings.h"
#include "platform/framework/Localization.h"

namespace {

// Accepts the text only if the number uses up all of it. std::from_chars stops at the first
// character that does not fit, so "5x" parses as 5 with the end pointer on the x, and the
// comparison of pointers rejects it. Leading spaces and a plus sign are rejected too, and a number
// too large for T comes back as an error code instead of wrapping.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// The type an option fills: the T of an optional<T> field, else the field's own.
template <class T>
struct Filled {
    using type = T;
};
template <class T>
struct Filled<std::optional<T>> {
    using type = T;
};
// The member access yields a reference, such as optional<int64_t>& for frames. The reference has
// to be stripped before Filled can match its optional case and give int64_t.
template <auto Member>
using FilledBy = typename Filled<std::remove_cvref_t<decltype(std::declval<Options&>().*Member)>>::type;

// The parsers the rows share.

template <auto Member>
std::string Flag(std::string_view, Options& o) {
    // The unnamed value is empty for a flag, since ReadArguments refuses "--headless=x" before it
    // calls the row's parser.
    o.*Member = true;
    return {};
}

// Takes the text as it is; whether the file or folder exists is not checked here.
template <auto Member>
std::string Path(std::string_view value, Options& o) {
    o.*Member = std::filesystem::path(value);
    return {};
}

template <auto Member, long long Min>
std::string AtLeast(std::string_view value, Options& o) {
    // Parsed into a local because ParseNumber can leave a partial result behind: "5x" fails but
    // has already written 5. The field is assigned only once the value has passed.
    FilledBy<Member> n{};
    if (!ParseNumber(value, n) || std::cmp_less(n, Min))
        return "takes a whole number of at least " + std::to_string(Min);
    // For an optional field this also marks the option as given, which the combination checks rely
    // on: "--seed 0" counts as given although its value is zero.
    o.*Member = n;
    return {};
}

// Both bounds are inclusive: with 1 and 16384, the values 1 and 16384 pass while 0 and 16385 fail.
// std::cmp_less and std::cmp_greater compare by mathematical value, so a field may be signed or
// unsigned without the bound being converted wrongly.
template <auto Member, long long Min, long long Max>
std::string Between(std::string_view value, Options& o) {
    FilledBy<Member> n{};
    if (!ParseNumber(value, n) || std::cmp_less(n, Min) || std::cmp_greater(n, Max))
        return "takes a whole number from " + std::to_string(Min) + " to " + std::to_string(Max);
    o.*Member = n;
    return {};
}

// A whole Max, as clang 14 takes no floating-point template arguments.
template <auto Member, long long Max = std::numeric_limits<long long>::max()>
std::string Positive(std::string_view value, Options& o) {
    FilledBy<Member> x{};
    // std::from_chars also reads "inf" and "nan" for floating-point types. The finite test is what
    // stops nan, because both comparisons after it are false for nan and would let it through.
    if (!ParseNumber(value, x) || !std::isfinite(x) || x <= 0 || x > static_cast<double>(Max))
        return "takes a positive number";
    o.*Member = x;
    return {};
}

std::string Setting(std::string_view value, Options& o) {
    ParsedSetting parsed = ParseSetting(value);
    // Appends instead of assigning, which makes --setting repeatable and keeps the settings in the
    // order they were typed. A faulty setting is not stored.
    if (parsed.error.empty()) o.settings.push_back(std::move(parsed.setting));
    return parsed.error;
}

// Splits at each comma and keeps the captions exactly as typed, spaces included. "OK,dismiss"
// gives "OK" from position 0, then starts again at 3, finds no further comma and takes "dismiss".
// An empty list, a doubled comma and a trailing comma each produce an empty caption and are
// refused.
std::string DialogAnswers(std::string_view value, Options& o) {
    std::vector<std::string> answers;
    for (size_t start = 0;;) {
        size_t comma = value.find(',', start);
        // With no comma left, comma is npos and the count is huge; substr cuts it to the end of
        // the text, so the last caption needs no case of its own.
        answers.emplace_back(value.substr(start, comma - start));
        if (answers.back().empty()) return "takes captions separated by commas, none empty";
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Replaces the whole list only after every caption has passed, so a second --dialog-answers
    // overrides the first instead of adding to it.
    o.dialogAnswers = std::move(answers);
    return {};
}

std::string Language(std::string_view value, Options& o) {
    // A bare language code in any case; a locale name ("de_DE.UTF-8") is the system's business.
    std::string code = Localization::LanguageOf(value);
    // A difference in length means that the code is only part of what was typed. If "de" is found
    // in "de_DE.UTF-8", 2 is not 11 and the value is refused.
    if (code.empty() || code.size() != value.size())
        return "takes a language code of two or three letters, like de";
    o.language = std::move(code);
    return {};
}

std::string Consent(std::string_view value, Options& o) {
    // The result is stored before it is tested, so a bad value leaves the field empty; the error
    // returned next ends the parsing anyway.
    o.consent = ParseConsentAnswers(value);
    return o.consent ? std::string{} : "takes ads=BOOL,analytics=BOOL, each BOOL true or false";
}

// The order of the rows is the order of the usage text.
constexpr std::array OPTIONS = std::to_array<OptionRow>({
    {"--headless", "", "no window: virtual clock at 60 frames a second, as fast as the CPU allows",
     Flag<&Options::headless>},
    {"--realtime", "",
     "with --headless: pace the frames to the wall clock, 60 a second, as a player sees them",
     Flag<&Options::realtime>},
    {"--offline", "", "the network counts as unreachable and HTTP requests fail, for the run",
     Flag<&Options::offline>},
    {"--frames", "N", "stop after N frames", AtLeast<&Options::frames, 1>},
    {"--seconds", "S", "stop after S seconds of simulated real time", Positive<&Options::seconds>},
    {"--data-dir", "DIR", "where the saved progress lives (default $XDG_DATA_HOME/sinkhole)",
     Path<&Options::dataDir>},
    {"--content", "DIR", "the game's content folder (default: the installed or source content/)",
     Path<&Options::contentDir>},
    {"--log", "FILE", "also append the log to FILE", Path<&Options::logFile>},
    {"--seed", "N", "seed of the random generator (default: the system's in a window, fixed headless)", AtLeast<&Options::seed, 0>},
    {"--width", "W", "screen width in pixels (headless 1080, window 540)",
     Between<&Options::width, 1, 16384>},
    {"--height", "H", "screen height in pixels (headless 1920, window 960)",
     Between<&Options::height, 1, 16384>},
    {"--dpi", "D", "screen density (headless 420; a window asks its display)",
     Positive<&Options::dpi, 10000>},
    {"--screenshot", "FILE", "render a frame to a PNG file and exit (works without a display server)",
     Path<&Options::screenshot>},
    {"--screenshot-frame", "N", "the frame to render (default 1)", AtLeast<&Options::screenshotFrame, 1>},
    {"--contact-sheet", "FILE", "render every level's two playgrounds from above, numbered, into one PNG",
     Path<&Options::contactSheet>},
    {"--stats", "",
     "print how long after the process started the first frame came, then frames per second, draw calls and "
     "triangles once a second",
     Flag<&Options::stats>},
    {"--no-vsync", "",
     "do not wait for the display to show a frame; frames are paced to its refresh rate (60 when unknown)",
     Flag<&Options::noVsync>},
    {"--dev", "", "show the developer row on the start menu: level, colour and skip buttons",
     Flag<&Options::dev>},
    {"--autoplay", "", "a bot plays through the pointer: taps, drags, closes ads, declines revives",
     Flag<&Options::autoplay>},
    {"--revive", "", "with --autoplay: run into an obstacle once a level, accept the revive, watch the ad",
     Flag<&Options::revive>},
    {"--levels", "N", "with --autoplay: stop after N completed levels (default: every level once)",
     AtLeast<&Options::levels, 1>},
    {"--max-seconds", "S", "with --autoplay: give up after S simulated seconds (default 3600)",
     Positive<&Options::maxSeconds>},
    {"--setting", "NAME=VALUE", "an operator setting for this run (repeatable; the names are listed below)",
     Setting},
    {"--dialog-answers", "LIST",
     "answer native dialogs in order: button captions or dismiss, separated by commas; then dismiss",
     DialogAnswers},
    {"--consent", "ads=BOOL,analytics=BOOL",
     "the consent plugin's answers for this run, true or false each (then remembered)", Consent},
    {"--record", "FILE", "write the run's inputs to FILE (JSON lines; docs/record-replay.md)",
     Path<&Options::record>},
    {"--replay", "FILE", "play a recorded run back headless; ends with its state digest",
     Path<&Options::replay>},
    {"--language", "CODE",
     "the interface's language (en, de, fr, es; default: from LANGUAGE, LC_ALL, LC_MESSAGES or LANG)",
     Language},
    {"--verbose", "", "print a status line every simulated second", Flag<&Options::verbose>},
    {"--help", "", "this text", Flag<&Options::help>, "-h"},
    {"--version", "", "the version", Flag<&Options::version>},
});

// Each row points at the Options field that receives the words after its own. The synopsis starts
// with the options that may come before the word, because ReadArguments reads nothing as an option
// after it.
constexpr std::array SUBCOMMANDS = std::to_array<SubcommandRow>({
    {"prefs", "[--data-dir DIR] prefs list | get KEY | set KEY int|float|text VALUE | delete KEY",
     &Options::prefs},
    {"events", "[--data-dir DIR] events list", &Options::events},
    {"levels", "[--content DIR] levels check [--write-stars] [--clear-times]", &Options::levelTool},
    {"edit", "[--content DIR] edit [--level N] [--content DIR] [--record FILE | --replay FILE]", &Options::editTool},
});

// The test for an empty alias matters: without it an empty argument would equal the missing alias
// of the first row and switch on --headless. The pointer returned leads into the constant table,
// so it stays valid for the whole run.
const OptionRow* FindOption(std::string_view arg) {
    for (const OptionRow& row : OPTIONS)
        if (arg == row.name || (!row.alias.empty() && arg == row.alias)) return &row;
    return nullptr;
}

const SubcommandRow* FindSubcommand(std::string_view arg) {
    for (const SubcommandRow& row : SUBCOMMANDS)
        if (arg == row.word) return &row;
    return nullptr;
}

// Reads the arguments in order into the options; returns the first fault, or nothing.
std::string ReadArguments(std::span<const std::string> args, Options& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Tried before the options, but a value is consumed together with its option, so in
        // "--data-dir prefs" the word is a folder name and starts no tool.
        if (const SubcommandRow* tool = FindSubcommand(arg)) {
            // The arrow binds tighter than the member pointer, so this assigns to the field that
            // tool->rest selects. "prefs set KEY int 5" stores set, KEY, int and 5; "prefs" alone
            // stores an empty list, which still differs from no list at all.
            o.*tool->rest =
                std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            return {};
        }
        // "--name=value" gives the value in the same argument.
        const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string::npos;
        // Cuts at the first equals sign only, so "--setting=NAME=VALUE" gives the name "--setting"
        // and the value "NAME=VALUE". Without an equals sign the count is npos and the name is the
        // whole argument.
        const std::string name = arg.substr(0, equals);
        const OptionRow* row = FindOption(name);
        // An argument without leading dashes is not split, so a NAME=VALUE typed without --setting
        // arrives here whole; hence HideSecrets before it is repeated.
        if (row == nullptr)
            return (arg.starts_with("-") ? "unknown option " : "unknown argument ") + HideSecrets(name);
        std::string_view value;
        if (equals != std::string::npos) {
            if (row->value.empty()) return name + " takes no value";
            value = std::string_view(arg).substr(equals + 1);
        } else if (!row->value.empty()) {
            if (i + 1 >= args.size()) return arg + " needs a value";
            // Only two dashes mark a forgotten value. One dash passes, so "--frames -5" reaches
            // the row's parser and gets its more exact message about the range.
            if (args[i + 1].starts_with("--"))
                return arg + " needs a value, not the option " + HideSecrets(args[i + 1]) + " (a value that " +
                       "begins with -- goes as " + arg + "=VALUE)";
            // Moves the index onto the value, so that the loop does not read it again as an
            // argument.
            value = args[++i];
        }
        // The message uses the row's name, not the text typed, so an alias is reported under its
        // full spelling.
        if (std::string problem = row->parse(value, o); !problem.empty())
            return std::string(row->name) + " " + problem;
    }
    return {};
}

// Options that only mean something together with another.
std::string CheckCombinations(const Options& o) {
    // Compares with the default, so an explicit "--screenshot-frame 1" without --screenshot passes
    // unnoticed.
    if (o.screenshotFrame != 1 && !o.screenshot) return "--screenshot-frame goes with --screenshot";
    if (o.screenshot && o.headless) return "--screenshot draws, so it cannot go with --headless";
    if (o.contactSheet && (o.headless || o.screenshot || o.autoplay))
        return "--contact-sheet draws the levels alone, without --headless, --screenshot or --autoplay";
    // Stands before the replay rule, so --replay with --levels but no --autoplay is reported here;
    // that is why the replay rule need not list these three.
    if ((o.levels || o.maxSeconds || o.revive) && !o.autoplay)
        return "--levels, --max-seconds and --revive go with --autoplay";
    if (o.realtime && !o.headless) return "--realtime goes with --headless (a window is always real time)";
    if (o.noVsync && (o.headless || o.replay || o.screenshot || o.contactSheet))
        return "--no-vsync is about showing frames in a window, so it goes with none of --headless, --replay, "
               "--screenshot and --contact-sheet";
    // A replay's file says what it plays: the pointer, the screen, the seed, the settings and its length.
    if (o.replay && (o.record || o.autoplay || o.screenshot || o.frames || o.seconds || o.realtime ||
                     o.seed || o.width || o.height || o.dpi || !o.settings.empty() || o.dataDir || o.dev ||
                     o.consent || o.dialogAnswers || o.contactSheet))
        return "--replay takes the pointer, screen, seed, settings, store and length from its file, so it "
               "goes with none of the options that set them";
    return {};
}

}  // namespace

// The span refers to the constant table itself, so callers may keep it.
std::span<const OptionRow> OptionTable() {
    return OPTIONS;
}

std::span<const SubcommandRow> SubcommandTable() {
    return SUBCOMMANDS;
}

// On an error the options hold whatever was read before the fault, so check error first. --help
// does not cut the parsing short: a fault after it is still an error.
ParsedCommandLine ParseCommandLine(std::span<const std::string> args) {
    ParsedCommandLine result;
    result.error = ReadArguments(args, result.options);
    // Running this after the whole line is read makes the order of options irrelevant: "--levels 3
    // --autoplay" and "--autoplay --levels 3" are judged alike.
    if (result.error.empty()) result.error = CheckCombinations(result.options);
    return result;
}

std::string UsageText() {
    constexpr std::size_t COLUMN = 17;  // where the help texts start, after two spaces
    std::string text = "usage: sinkhole [options]\n";
    for (const SubcommandRow& tool : SUBCOMMANDS)
        text += "       sinkhole " + std::string(tool.synopsis) + "\n";
    text += "\noptions:\n";
    for (const OptionRow& row : OPTIONS) {
        std::string left(row.name);
        if (!row.value.empty()) left += " " + std::string(row.value);
        // The size test keeps resize from cutting long entries. "--seed N" is padded from 8 to 17
        // characters, while "--screenshot-frame N" has 20 and pushes its help text to the right.
        if (left.size() < COLUMN) left.resize(COLUMN, ' ');
        text += "  " + left + "  " + std::string(row.help) + "\n";
    }
    text += "\nsettings (content/settings.json, or --setting NAME=VALUE):\n";
    for (const SettingDescription& setting : OperatorSettingNames())
        text += "  " + std::string(setting.name) + "  " + std::string(setting.meaning) + "\n";
    return text;
}

std::string UsageErrorText(std::string_view error) {
    return "sinkhole: " + std::string(error) + "\nTry 'sinkhole --help'.\n";
}

std::string ShownCommandLine(std::span<const std::string> args) {
    std::string line = "sinkhole";
    // Each argument is masked separately, before joining, so HideSecrets sees one argument at a
    // time and not its neighbours.
    for (const std::string& arg : args) line += " " + HideSecrets(arg);
    return line;
}

// Works one character at a time, so an escape just written is not escaped again: "--dev" becomes
// "\-\-dev".
std::string Roff(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        // Roff treats a line starting with a dot or an apostrophe as a request. The zero-width \&
        // after each newline prevents that for later lines, and the return statement does the same
        // for the first.
        if (c == '\n') out += "\\&";
    }
    return (out.starts_with(".") || out.starts_with("'")) ? "\\&" + out : out;
}

// The literals here are already roff and go in directly, while the texts from the tables pass
// through Roff first. Requests such as .TP count only at the start of a line, so every piece added
// must end with a newline.
std::string ManPage(std::string_view version) {
    std::string page = ".TH SINKHOLE 6 \"\" \"sinkhole " + std::string(version) + "\" \"Games\"\n";
    page += ".SH NAME\nsinkhole \\- casual 3D game: drag a hole and swallow everything on the ground\n";
    page += ".SH SYNOPSIS\n.B sinkhole\n[\\fIoptions\\fR]\n";
    for (const SubcommandRow& tool : SUBCOMMANDS)
        page += ".br\n.B sinkhole\n" + Roff(tool.synopsis) + "\n";
    page += ".SH DESCRIPTION\n"
            "You drag a hole across flat ground, and the objects standing on it fall in. A level is two "
            "playgrounds joined by a short path; swallow every normal item of the first to be carried to the "
            "second, and every normal item there to finish the level. Obstacles end the run.\n"
            ".PP\nPlay with the mouse or a finger (drag anywhere to steer), the arrow keys or WASD, or a game "
            "controller; Space or Enter taps, Esc backs out. F11 or Alt+Enter toggles fullscreen.\n"
            ".PP\nAn option's value follows it or an equals sign (\\fB\\-\\-frames=5\\fR); a value that "
            "begins with \\-\\- only goes the second way.\n";
    page += ".SH OPTIONS\n";
    for (const OptionRow& row : OPTIONS) {
        page += ".TP\n\\fB" + Roff(row.name) + "\\fR";
        if (!row.alias.empty()) page += ", \\fB" + Roff(row.alias) + "\\fR";
        if (!row.value.empty()) page += " \\fI" + Roff(row.value) + "\\fR";
        page += "\n" + Roff(row.help) + "\n";
    }
    page += ".SH SETTINGS\nOperator settings live in \\fIcontent/settings.json\\fR; "
            "\\fB\\-\\-setting\\fR \\fINAME\\fR=\\fIVALUE\\fR overrides one for a run.\n";
    for (const SettingDescription& setting : OperatorSettingNames())
        page += ".TP\n\\fB" + Roff(setting.name) + "\\fR\n" + Roff(setting.meaning) + "\n";
    page += ".SH EXIT STATUS\n0 done, 2 usage error, 3 content or settings error, 1 anything else.\n";
    page += ".SH FILES\n.TP\n\\fI$XDG_DATA_HOME/sinkhole\\fR (else \\fI~/.local/share/sinkhole\\fR)\n"
            "the saved progress and the analytics events waiting to be sent\n"
            ".TP\n\\fI/usr/share/sinkhole/content\\fR\nthe game's content, read at start\n";
    return page;
}
