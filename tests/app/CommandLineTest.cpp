#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

ParsedCommandLine Parse(std::vector<std::string> args) {
    return ParseCommandLine(args);
}

TEST(CommandLineTest, ReadsEveryOption) {
    auto p =
        Parse({"--headless", "--frames", "10", "--seconds", "2.5", "--data-dir", "/tmp/d", "--content", "c",
               "--log", "l.txt", "--seed", "42", "--width", "720", "--height", "1280", "--dpi", "320"});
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
    EXPECT_FALSE(o.prefs);
}

TEST(CommandLineTest, ScreenshotsAndStats) {
    auto p = Parse({"--screenshot", "menu.png", "--screenshot-frame", "90", "--autoplay", "--stats"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.screenshot, "menu.png");
    EXPECT_EQ(p.options.screenshotFrame, 90);
    EXPECT_TRUE(p.options.stats);
    EXPECT_FALSE(p.options.width);  // the window's default applies
}

TEST(CommandLineTest, PrefsTakesTheRestOfTheLine) {
    auto p = Parse({"--data-dir", "d", "prefs", "set", "k", "int", "--frames"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.dataDir, "d");
    EXPECT_EQ(p.options.prefs, (std::vector<std::string>{"set", "k", "int", "--frames"}));
}

TEST(CommandLineTest, RejectsBadInput) {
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
        {"--autoplay", "--max-seconds", "0"},
    };
    for (const auto& args : bad) EXPECT_NE(Parse(args).error, "") << args.front() << " " << args.back();
}

}  // namespace
