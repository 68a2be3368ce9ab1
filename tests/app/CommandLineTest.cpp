/*
 * Checks how a list of command-line words turns into options, or into the error text a user gets.
 * The tests send words through a small helper, make sure the error is empty, and then look at the
 * fields the words should have set. Refused lines are checked partly by a non-empty error and
 * partly by its full text, so rewording a message means editing it here as well. The last test
 * holds the README to the program's option and subcommand tables, which have to change together
 * with it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Taking the words by value lets a test write them as a braced list. The program's own name is not
// among them.
ParsedCommandLine Parse(std::vector<std::string> args) {
    return ParseCommandLine(args);
}

TEST(CommandLineTest, ReadsEveryOption) {
    auto p = Parse({"--headless", "--frames", "10",    "--seconds", "2.5",    "--data-dir", "/tmp/d",
                    "--content",  "c",        "--log", "l.txt",     "--seed", "42",         "--width",
                    "720",        "--height", "1280",  "--dpi",     "320",    "--language", "de"});
    ASSERT_EQ(p.error, "");
    const Options& o = p.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.contentDir, "c");
    EXPECT_EQ(o.logFile, "l.txt");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.width, 720);
    EXPECT_EQ(o.height, 1280);
    EXPECT_EQ(o.dpi, 320);
    EXPECT_EQ(o.language, "de");
    EXPECT_FALSE(o.prefs);
}

TEST(CommandLineTest, ScreenshotsAndStats) {
    // The frame number is accepted because a screenshot is asked for too; alone it is among the
    // refused lines of RejectsBadInput.
    auto p = Parse({"--screenshot", "menu.png", "--screenshot-frame", "90", "--autoplay", "--stats"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.screenshot, "menu.png");
    EXPECT_EQ(p.options.screenshotFrame, 90);
    EXPECT_TRUE(p.options.stats);
    EXPECT_FALSE(p.options.width);  // the window's default applies
}

TEST(CommandLineTest, PrefsTakesTheRestOfTheLine) {
    // Everything after the word prefs belongs to that subcommand. Read as an option, the closing
    // --frames would be refused for its missing value.
    auto p = Parse({"--data-dir", "d", "prefs", "set", "k", "int", "--frames"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.dataDir, "d");
    EXPECT_EQ(p.options.prefs, (std::vector<std::string>{"set", "k", "int", "--frames"}));
}

TEST(CommandLineTest, RejectsBadInput) {
    // A row is a whole command line and should hold one fault only, or it could pass for the wrong
    // reason. Some values are bad in themselves: 5x starts like a number but does not end as one.
    // Other options lack a partner: --realtime is refused alone, yet passes with --headless
    // further down.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames"},
        {"--frames", "0"},
        {"--frames", "ten"},
        {"--frames", "5x"},
        {"--seconds", "-1"},
        {"--seconds", "nan"},
        {"--seconds", "inf"},
        {"--width", "0"},
        {"--height", "99999"},
        {"--dpi", "0"},
        {"--seed", "-3"},
        {"--bogus"},
        {"stray"},
        {"--width", "1e3"},
        {"--screenshot-frame", "5"},
        {"--headless", "--screenshot", "x.png"},
        {"--levels", "2"},
        {"--revive"},
        {"--autoplay", "--max-seconds", "0"},
        {"--language", "de_DE.UTF-8"},
        {"--language", "D"},
        {"--language", "../x"},
        {"--language", ""},
        {"--realtime"},
        {"--realtime", "--autoplay"},
        {"--no-vsync", "--headless"},
        {"--no-vsync", "--screenshot", "x.png"},
        {"--no-vsync", "--replay", "run.jsonl"},
        {"--headless=yes"},
        {"--frames="},
    };
    for (const auto& args : bad) EXPECT_NE(Parse(args).error, "") << args.front() << " " << args.back();
}

TEST(CommandLineTest, ErrorsNameTheOptionAndWhatItTakes) {
    EXPECT_EQ(Parse({"--frames", "0"}).error, "--frames takes a whole number of at least 1");
    EXPECT_EQ(Parse({"--width", "0"}).error, "--width takes a whole number from 1 to 16384");
    EXPECT_EQ(Parse({"--seconds"}).error, "--seconds needs a value");
    EXPECT_EQ(Parse({"--bogus"}).error, "unknown option --bogus");
    EXPECT_EQ(Parse({"stray"}).error, "unknown argument stray");
}

TEST(CommandLineTest, AValueGoesAfterAnEqualsSignButIsNeverTheNextOption) {
    auto p = Parse({"--frames=5", "--content=c=d", "--log=--odd.log", "--setting=ads.sdkKey=k", "--language=EN",
                    "--headless", "--realtime"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.frames, 5);
    EXPECT_EQ(p.options.contentDir, "c=d");
    EXPECT_EQ(p.options.logFile, "--odd.log");
    // The word is split twice, each time at the first equals sign: --setting from its value, then
    // ads.sdkKey from k.
    EXPECT_EQ(p.options.settings, (std::vector<SettingValue>{{"ads.sdkKey", "k"}}));
    EXPECT_EQ(p.options.language, "en");
    EXPECT_EQ(Parse({"--dialog-answers", "--headless"}).error,
              "--dialog-answers needs a value, not the option --headless (a value that begins with -- goes "
              "as --dialog-answers=VALUE)");
    EXPECT_EQ(Parse({"--headless=1"}).error, "--headless takes no value");
    EXPECT_EQ(Parse({"--seed", "-3"}).error, "--seed takes a whole number of at least 0")
        << "one dash is a value";
}

// An error may repeat an argument, never a secret in it.
TEST(CommandLineTest, ErrorsAndTheShownCommandLineHideSecrets) {
    EXPECT_EQ(Parse({"ads.sdkKey=k"}).error, "unknown argument ads.sdkKey=(set)");
    // The word refused as a value is itself an option carrying a key, so the message must not
    // repeat that key.
    EXPECT_EQ(Parse({"--log", "--setting=ads.sdkKey=k"}).error.find("=k"), std::string::npos);
    const std::vector<std::string> args = {"--setting", "ads.sdkKey=k", "--setting=ads.sdkKey=k",
                                           "--setting", "ads.serverUrl=http://a.invalid/"};
    // Both spellings of the option are masked, while the server address stays readable.
    EXPECT_EQ(ShownCommandLine(args),
              "sinkhole --setting ads.sdkKey=(set) --setting=ads.sdkKey=(set) --setting "
              "ads.serverUrl=http://a.invalid/");
    EXPECT_EQ(UsageErrorText("--frames needs a value"),
              "sinkhole: --frames needs a value\nTry 'sinkhole --help'.\n");
}

TEST(CommandLineTest, SettingsCollectInOrderAndAreCheckedAsTheyAreRead) {
    auto p = Parse({"--setting", "remoteConfig.url=file:///c.json", "--setting", "ads.sdkKey=k=1"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.settings, (std::vector<SettingValue>{{"remoteConfig.url", "file:///c.json"},
                                                             {"ads.sdkKey", "k=1"}}));
    EXPECT_EQ(Parse({"--setting", "ads.colour=red"}).error, "--setting unknown setting ads.colour");
    EXPECT_EQ(Parse({"--setting", "ads.sdkKey=bad\tkey"}).error,
              "--setting setting ads.sdkKey must not hold control characters");
    EXPECT_EQ(Parse({"--setting", "nothing"}).error, "--setting takes NAME=VALUE");
}

TEST(CommandLineTest, ConsentTakesBothAnswers) {
    auto p = Parse({"--consent", "analytics=TRUE,ads=false"});
    ASSERT_EQ(p.error, "");
    // The fields stand in the order ads, analytics, the reverse of the words given.
    EXPECT_EQ(p.options.consent, (ConsentAnswers{false, true}));
    EXPECT_FALSE(Parse({}).options.consent.has_value());
    EXPECT_EQ(Parse({"--consent", "ads=true"}).error,
              "--consent takes ads=BOOL,analytics=BOOL, each BOOL true or false");
}

TEST(CommandLineTest, AnOptionGivenTwiceKeepsTheLastValue) {
    auto p = Parse({"--headless", "--frames", "5", "--headless", "--frames", "7", "-h"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.frames, 7);
    EXPECT_TRUE(p.options.help);
}

// The README's table of options: the first cell of each row, e.g. "--frames N".
std::vector<std::string> ReadmeOptions(const std::string& readme) {
    std::vector<std::string> cells;
    // The heading has to exist: otherwise find gives npos and substr throws, which fails the test.
    std::istringstream lines(readme.substr(readme.find("## Command line")));
    for (std::string line; std::getline(lines, line);) {
        // The first line read is the section's own heading, so it must not end the loop.
        if (line.starts_with("## ") && !line.starts_with("## Command line")) break;
        if (!line.starts_with("| `-")) continue;
        // The text starts after the bar, the space and the backquote. For --frames N the closing
        // backquote is at 13, so 13 - 3 = 10 characters are taken.
        cells.push_back(line.substr(3, line.find('`', 3) - 3));
    }
    return cells;
}

TEST(CommandLineTest, TheReadmeListsExactlyTheOptionsOfTheTable) {
    std::ifstream file(SINKHOLE_README);
    ASSERT_TRUE(file) << SINKHOLE_README;
    // The extra parentheses keep this from being read as a function declaration.
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> listed = ReadmeOptions(readme);
    std::vector<std::string> table;
    for (const OptionRow& row : OptionTable())
        table.push_back(std::string(row.name) + (row.value.empty() ? "" : " " + std::string(row.value)));
    // Sorting leaves the README free to order its rows, while a missing or doubled one still
    // shows.
    std::sort(listed.begin(), listed.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(listed, table) << "README.md's option table and the command line's option table differ";
    // The newline makes the synopsis end its line, so extra words after it in the README fail too.
    for (const SubcommandRow& tool : SubcommandTable())
        EXPECT_NE(readme.find("sinkhole " + std::string(tool.synopsis) + "\n"), std::string::npos)
            << "README.md lacks the usage line of " << tool.word;
}

}  // namespace
