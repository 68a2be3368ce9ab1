// The rate-us prompt in the running game: remote rules from a configuration file, answers scripted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RunSinkhole.h"
#include "support/TempDir.h"

namespace {

// The constructor writes remote rules that hold nothing back: shown in 100 percent of cases, no
// delay, no matches required. What appears then depends on the scripted answers and on what
// earlier runs stored, since each Play within a test uses the same data folder.
class RateUsProgramTest : public ::testing::Test {
protected:
    RateUsProgramTest() {
        std::ofstream(remote) << R"({"rate_dialog_show_percentage": 100, "rate_dialog_delay": 0,
                                     "rate_dialog_matches_required": 0})";
    }
    // A run past the start trigger's 3 seconds, paced to the wall clock: the remote values come from the
    // analytics client's worker in real time, and an unpaced run would ask before they are there.
    ProgramRun Play(const std::string& answers) {
        // The answers go to the shell unquoted, so they must not contain spaces; a comma separates
        // the answer to the first dialog from the answer to the next.
        return Sinkhole(
            "--headless --realtime --seconds 4 --data-dir '" + (temp.path / "data").string() +
            "' --setting store.webAddress=https://store.invalid --setting remoteConfig.url=file://" +
            remote.string() + " --dialog-answers " + answers);
    }
    static size_t Count(const std::string& text, const std::string& part) {
        size_t n = 0;
        // Moves on by one character after each match and stops at npos. Counting lets the tests
        // tell a dialog shown once from one shown twice.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    TempDir temp;
    // Has to follow temp, whose path it reads when it is initialised.
    std::filesystem::path remote = temp.path / "remote.json";
};

// These are complete printed dialogs with title, text and buttons, so a change of wording or
// button order has to be made here too. The opinion question has an empty title.
constexpr const char* QUESTION = "Dialog \"\": \"Do you like the game?\" buttons: [No] [Yes]";
constexpr const char* RATE =
    "Dialog \"Rate Us!\": \"Please rate us on the Play Store\" buttons: [Later] [No] [Yes]";

TEST_F(RateUsProgramTest, TheQuestionComesShortlyAfterStartAndNoIsFinal) {
    ProgramRun first = Play("No");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(Count(first.output, QUESTION), 1u) << first.output;
    EXPECT_NE(first.output.find("ask_opinion_dialog_show"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("ask_opinion_dialog_No_press"), std::string::npos) << first.output;

    // Yes is on offer this time, yet the question must not appear: the No from the first run was
    // kept in the data folder.
    ProgramRun second = Play("Yes");
    ASSERT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(Count(second.output, QUESTION), 0u) << second.output;
}

TEST_F(RateUsProgramTest, YesThenLaterPostponesAndAsksAgainNextRun) {
    ProgramRun first = Play("Yes,Later");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(Count(first.output, RATE), 1u) << first.output;
    for (const char* event : {"ask_opinion_dialog_yes_press", "rate_dialog_show", "rate_dialog_later_press"})
        EXPECT_NE(first.output.find(event), std::string::npos) << event << "\n" << first.output;

    // After Later the next run starts over with the opinion question, so it takes two answers
    // again: the first Yes leads to the rating dialog, the second opens the store page.
    ProgramRun second = Play("Yes,Yes");
    EXPECT_EQ(Count(second.output, QUESTION), 1u) << second.output;
    // The page's address begins with the store.webAddress value that Play passes in.
    EXPECT_NE(second.output.find("Opening https://store.invalid/store/apps/details?id=com.sinkhole.game"),
              std::string::npos)
        << second.output;
    EXPECT_NE(second.output.find("rate_dialog_yes_press"), std::string::npos) << second.output;
}

}  // namespace
