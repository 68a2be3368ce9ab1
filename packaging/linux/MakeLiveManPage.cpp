// Writes the manual page sinkhole-live(1) from the server's usage text (live/Usage.h, which says how it is
// laid out): sinkhole_make_live_manpage FILE VERSION. Fails when the text has no usage line or no option,
// so a changed layout cannot make an empty page.
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "app/CommandLine.h"
#include "live/Usage.h"

namespace {

std::string_view TrimLeft(std::string_view text) {
    const size_t start = text.find_first_not_of(' ');
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// "--data-dir DIR" or "--help, --version": the option names bold, their values italic.
std::string Term(std::string_view term) {
    std::string out;
    while (!term.empty()) {
        const size_t space = term.find(' ');
        std::string_view word = term.substr(0, space);
        term = space == std::string_view::npos ? std::string_view{} : term.substr(space + 1);
        const bool comma = word.ends_with(',');
        if (comma) word.remove_suffix(1);
        if (!out.empty()) out += ' ';
        out += (word.starts_with('-') ? "\\fB" : "\\fI") + Roff(word) + "\\fR" + (comma ? "," : "");
    }
    return out;
}

// "sinkhole-live [options]": the program bold, its arguments as they are.
std::string Command(std::string_view line) {
    const size_t space = line.find(' ');
    std::string out = ".B " + Roff(line.substr(0, space)) + "\n";
    if (space != std::string_view::npos) out += Roff(line.substr(space + 1)) + "\n";
    return out;
}

std::string ManPage(std::string_view usage, std::string_view version, std::string& error) {
    std::string synopsis, description, options;
    bool paragraph = false;  // a blank line came before the next text
    while (!usage.empty()) {
        const size_t end = usage.find('\n');
        const std::string_view line = usage.substr(0, end);
        usage = end == std::string_view::npos ? std::string_view{} : usage.substr(end + 1);
        const std::string_view text = TrimLeft(line);
        if (text.empty()) {
            paragraph = true;
        } else if (line.starts_with("Usage: ") || text.starts_with("or: ")) {
            if (!synopsis.empty()) synopsis += ".br\n";
            synopsis += Command(TrimLeft(text.substr(text.find(' '))));
        } else if (line.starts_with("  -")) {
            const size_t gap = line.find("  ", 2);
            options += ".TP\n" + Term(line.substr(2, gap - 2)) + "\n";
            if (gap != std::string_view::npos) options += Roff(TrimLeft(line.substr(gap))) + "\n";
            paragraph = false;
        } else if (line.starts_with("   ") && !options.empty() && !paragraph) {
            options += Roff(text) + "\n";  // an option's meaning, going on
        } else {
            if (paragraph && !description.empty()) description += ".PP\n";
            description += Roff(text) + "\n";
            paragraph = false;
        }
    }
    if (synopsis.empty() || options.empty()) {
        error = "the usage text has no line beginning \"Usage: \" or no option";
        return {};
    }
    return ".TH SINKHOLE-LIVE 1 \"\" \"sinkhole-live " + std::string(version) + "\" \"User Commands\"\n" +
           ".SH NAME\nsinkhole-live \\- the publisher's server and console for the game Sinkhole\n" +
           ".SH SYNOPSIS\n" + synopsis + ".SH DESCRIPTION\n" + description + ".SH OPTIONS\n" + options +
           ".SH SEE ALSO\n.BR sinkhole (6)\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: sinkhole_make_live_manpage FILE VERSION\n";
        return 2;
    }
    std::string error;
    const std::string page = ManPage(LIVE_USAGE, argv[2], error);
    if (!error.empty()) {
        std::cerr << "sinkhole_make_live_manpage: " << error << "\n";
        return 1;
    }
    std::ofstream out(argv[1], std::ios::trunc);
    out << page;
    return out.good() ? 0 : 1;
}
