/*
 * Drives the static SocialClient the way a player would, frame by frame, with a scripted pointer
 * that taps the buttons of the login dialog. Each login's answer lands in the fixture's results
 * list, so a test can tell a login that is still waiting from one that was granted, cancelled or
 * refused. Init has to come first and needs a frame to take effect, which is why most tests begin
 * with Initialise.
 */
#include "platform/sdk/social/SocialClient.h"

#include <gtest/gtest.h>

#include <optional>

#include "support/EngineTest.h"
#include "support/UiTaps.h"

namespace {

class SocialClientTest : public EngineTest {
protected:
    SocialClientTest() { pointer = &ScriptedPointer::Install(); }

    void Initialise() {
        SocialClient::Init({});
        Frames(1);
    }
    // Starts a login and keeps what it answers.
    void LogIn(std::vector<std::string> permissions = {}) {
        SocialClient::LogInWithReadPermissions(std::move(permissions),
                                               [this](const LoginResult& r) { results.push_back(r); });
        Frames(1);
    }

    ScriptedPointer* pointer = nullptr;
    // One entry per answered login, in the order of the answers; a login whose dialog is still
    // open has none.
    std::vector<LoginResult> results;
};

TEST_F(SocialClientTest, InitCompletesOnceOnTheMainThreadInAFrame) {
    int completed = 0;
    SocialClient::Init([&] { ++completed; });
    EXPECT_FALSE(SocialClient::IsInitialized());
    EXPECT_EQ(completed, 0);
    Frames(1);
    EXPECT_TRUE(SocialClient::IsInitialized());
    Frames(2);
    EXPECT_EQ(completed, 1);
}

TEST_F(SocialClientTest, ActivationIsReportedOnlyOnceInitialised) {
    SocialClient::ActivateApp();
    EXPECT_TRUE(log.Contains("ActivateApp before Init is ignored"));
    EXPECT_FALSE(log.Contains("app activation reported"));
    Initialise();
    // The early call was dropped, not queued: two calls after Init give a count of 2, not 3.
    SocialClient::ActivateApp();
    SocialClient::ActivateApp();
    EXPECT_EQ(log.Count("SocialClient: app activation reported"), 2u);
}

TEST_F(SocialClientTest, ContinuingInTheDialogGivesAFreshTokenWithThePermissions) {
    Initialise();
    LogIn({"email"});
    ASSERT_NE(SocialClient::ContinueButton(), nullptr);
    EXPECT_TRUE(results.empty()) << "the login waits for the player";
    TapElement(engine, *pointer, SocialClient::ContinueButton());
    ASSERT_EQ(results.size(), 1u);
    ASSERT_TRUE(results[0].accessToken.has_value());
    EXPECT_EQ(results[0].accessToken->tokenString.size(), 64u);
    EXPECT_EQ(results[0].accessToken->permissions, std::vector<std::string>{"email"});
    EXPECT_EQ(SocialClient::ContinueButton(), nullptr);
    EXPECT_FALSE(log.Contains(results[0].accessToken->tokenString)) << "the token is a secret";

    // A second login shows that the token is made anew each time and not remembered from the
    // first.
    LogIn();
    TapElement(engine, *pointer, SocialClient::ContinueButton());
    ASSERT_EQ(results.size(), 2u);
    EXPECT_NE(results[1].accessToken->tokenString, results[0].accessToken->tokenString);
}

TEST_F(SocialClientTest, CancellingOrAskingAgainGivesNoToken) {
    Initialise();
    LogIn();
    TapElement(engine, *pointer, SocialClient::CancelButton());
    LogIn();
    LogIn();  // the open dialog is cancelled by the new request
    // Three logins give two answers: the button ended the first, the third request ended the
    // second, and the third still waits in its dialog.
    ASSERT_EQ(results.size(), 2u);
    for (const LoginResult& r : results) {
        EXPECT_FALSE(r.accessToken.has_value());
        EXPECT_TRUE(r.cancelled);
    }
    EXPECT_NE(SocialClient::ContinueButton(), nullptr);
}

TEST_F(SocialClientTest, LoggingInBeforeInitFailsAtOnce) {
    LogIn();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].accessToken.has_value());
    // A refusal differs from a cancellation: cancelled stays false and error says why.
    EXPECT_FALSE(results[0].cancelled);
    EXPECT_FALSE(results[0].error.empty());
    EXPECT_EQ(SocialClient::ContinueButton(), nullptr);
}

}  // namespace
