/*
 * Sends hostile and plain text through Debug and compares what arrives in a LogCapture and in a
 * log file. The first test expects line breaks, control characters and broken UTF-8 to come out
 * escaped, so one call stays one line; the second expects valid UTF-8 to pass unchanged. Stderr
 * output is switched off around each deliberate log call and on again after it.
 */
#include "platform/engine/Debug.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"

namespace {

// What a hostile server puts in a creative id, a remote key or a value the game logs.
const std::string FORGED = "late\n[Error] forged line\r\x1b[31mred\xc2\x9b\xff \\ caf\xc3\xa9";
// The two bytes c2 9b are one control character, U+009B, while ff alone is not valid UTF-8 and is
// shown as a byte. The backslash is doubled so that literal text cannot pass for an escape.
const std::string SHOWN = "late\\n[Error] forged line\\r\\x1b[31mred\\u009b\\xff \\\\ caf\xc3\xa9";

TEST(DebugLogTest, TextFromOutsideStaysOnItsOwnLineInEverySink) {
    TempDir dir;
    const std::string file = (dir.path / "run.log").string();
    auto sink = FileLogSink::Open(file, "run");
    ASSERT_NE(sink, nullptr);
    Debug::AddSink(sink);
    {
        LogCapture log;
        Debug::SetStderrEnabled(false);
        Debug::LogWarning("[Ads]: creative " + FORGED + " skipped");
        Debug::SetStderrEnabled(true);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].text, "[Ads]: creative " + SHOWN + " skipped");
    }
    Debug::RemoveSink(sink);
    sink.reset();
    std::ifstream written(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(written, line);) lines.push_back(line);
    // A raw line break in the text would have given getline a third line here.
    ASSERT_EQ(lines.size(), 2u) << "the run's mark and the one warning";
    EXPECT_TRUE(lines[1].ends_with("[Warning] [Ads]: creative " + SHOWN + " skipped")) << lines[1];
}

TEST(DebugLogTest, PlainTextIsLoggedAsItIs) {
    LogCapture log;
    Debug::SetStderrEnabled(false);
    Debug::Log("[Game]: level 3 \xe2\x80\x94 50% done");
    Debug::SetStderrEnabled(true);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "[Game]: level 3 \xe2\x80\x94 50% done");
}

}  // namespace
