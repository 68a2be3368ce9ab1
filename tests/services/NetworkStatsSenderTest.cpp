/*
 * Drives the stats sender against a local HTTP server and compares the exact request targets it
 * receives. The fixture installs an HTTP client and operator settings globally, and its destructor
 * takes them out again. A submitted report waits in the sender's queue until the advertising
 * identifier and, where honoured, consent are there; it then goes out asynchronously, so tests
 * step frames until the server has it and the answer is back. Cooldown tests move game time by
 * stepping frames, while the timed multiplier runs on a replaceable wall clock.
 */
#include "services/NetworkStatsSender.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/Device.h"
#include "platform/device/Http.h"
#include "platform/device/OperatorSettings.h"
#include "platform/engine/Clock.h"
#include "platform/storage/Prefs.h"
#include "services/GDPRConsent.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/http/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using Reply = TestHttpServer::Reply;
using ::testing::UnorderedElementsAre;

class NetworkStatsSenderTest : public EngineTest {
protected:
    NetworkStatsSenderTest() {
        Http::SetClient(&client);
        server.Answer("/games/progress", Reply::Text(200, "ok"));
        UseBaseAddress(server.Url("/games/"));
    }
    ~NetworkStatsSenderTest() override {
        // Runs first, while the client, the operator settings and the in-memory store are all
        // still in place. The resets after it matter because these are global and would otherwise
        // carry over into the next test.
        Device::WaitForAnswers();
        Http::SetClient(nullptr);
        OperatorSettings::SetCurrent({});
        WallClock::Reset();
    }

    static void UseBaseAddress(std::string address) {
        OperatorSettings s;
        s.appIdentifier = "com.test.game";
        s.statsBaseAddress = std::move(address);
        OperatorSettings::SetCurrent(s);
    }

    // Built inactive, so that the authored fields can be set before it is created.
    NetworkStatsSender* Make(bool ignoreOnCooldown = false, float cooldown = 10) {
        GameObject* object = GameObject::Create("NetworkStatsSender");
        object->SetActive(false);
        auto* sender = object->AddComponent<NetworkStatsSender>();
        // Assigns the whole settings object, so fields not named here, isIgnoreConsent among them,
        // return to their defaults.
        sender->settings = {._cooldown = cooldown, ._isIgnoreOnCooldown = ignoreOnCooldown};
        object->SetActive(true);
        return sender;
    }

    // Steps frames, a millisecond apart, until the server has `count` requests and every answer is back.
    void FramesUntilAnswered(size_t count) {
        for (int i = 0; i < 5000; ++i) {
            engine.Step();
            // All three conditions are needed: the server may have a request whose answer is still
            // on its way, and a report may still be queued with nothing in flight. Running out of
            // steps is not reported here, so the caller's own checks must catch it.
            if (server.ReceivedCount() >= count && client.InFlight() == 0 && sender->QueuedCount() == 0)
                break;
            std::this_thread::sleep_for(1ms);
        }
        engine.Step();
    }

    std::vector<std::string> Targets() const {
        std::vector<std::string> targets;
        for (const auto& r : server.ReceivedRequests()) targets.push_back(r.target);
        return targets;
    }

    // Read from the store on each call, so expected targets must be built after the identifier has
    // arrived.
    std::string Gaid() const { return Prefs::GetString(Device::ADVERTISING_ID_KEY); }
    std::string Head() const { return "/games/progress?game_id=com.test.game&gaid=" + Gaid(); }

    InMemorySettings settings;
    TestHttpServer server;
    // Declared after the server and therefore destroyed before it, so the server outlives the
    // client that talks to it.
    HttpClient client;
    // Each test assigns this itself, and must do so before FramesUntilAnswered, which reads its
    // queue.
    NetworkStatsSender* sender = nullptr;
};

TEST_F(NetworkStatsSenderTest, AReportMadeBeforeTheAdvertisingIdentifierGoesOutWithIt) {
    sender = Make();
    sender->SubmitScore(5, true);  // before the first frame, so before the identifier was even asked for
    EXPECT_EQ(sender->QueuedCount(), 1u);
    FramesUntilAnswered(1);
    ASSERT_TRUE(IsUuidText(Gaid()));
    EXPECT_EQ(Targets(), std::vector<std::string>{Head() + "&score=5&is_new_record=True"});
    EXPECT_TRUE(log.Contains("RequestString = " + server.Url("/games/") +
                             "progress?game_id=com.test.game&gaid=" + Gaid() +
                             "&score=5&is_new_record=True"));
    EXPECT_TRUE(log.Contains("Analytics [kestrel-stats-sender]: = Request responce: ok"));
}

TEST_F(NetworkStatsSenderTest, HonouringConsentARefusalKeepsTheReportsAndTheIdentifierAtHome) {
    auto* consent = GameObject::Create("GDPRConsent")->AddComponent<GDPRConsent>();
    // Built by hand because Make has no parameter for consent; the switch has to be set before the
    // object is activated.
    GameObject* object = GameObject::Create("NetworkStatsSender");
    object->SetActive(false);
    sender = object->AddComponent<NetworkStatsSender>();
    sender->settings.isIgnoreConsent = false;
    object->SetActive(true);
    sender->SubmitScore(5, true);
    consent->submitUserConsentAnalytics("false");
    // The sleeps give a request that was wrongly sent real time to reach the server, so the zero
    // count below means something.
    for (int i = 0; i < 100; ++i) {
        engine.Step();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(server.ReceivedCount(), 0u) << "nothing carried the advertising identifier out";
    EXPECT_EQ(sender->QueuedCount(), 1u) << "the report waits for an allowing answer";
    consent->submitUserConsentAnalytics("true");
    FramesUntilAnswered(1);
    EXPECT_EQ(Targets(), std::vector<std::string>{Head() + "&score=5&is_new_record=True"});
}

TEST_F(NetworkStatsSenderTest, AnAnswerIsLoggedShortAndWithoutLineBreaks) {
    server.Answer("/games/progress",
                  Reply::Text(200, "ok\n= Request Error: forged" + std::string(1000, 'x')));
    sender = Make();
    sender->SubmitScore(5, true);
    FramesUntilAnswered(1);
    // The line break appears in the log as a backslash and an "n", so the forged error text stays
    // inside the answer's own line.
    EXPECT_TRUE(log.Contains("= Request responce: ok\\n= Request Error: forgedxxx"));
    for (const LogLine& line : log.Lines()) {
        EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
        EXPECT_LT(line.text.size(), 300u) << "the start of the answer, not all of it";
    }
}

TEST_F(NetworkStatsSenderTest, EachOperationSendsItsParametersInOrder) {
    sender = Make();
    Frames(1);
    Device::WaitForAnswers();  // the identifier is in, so each report goes out as it is made
    // The multiplier scales scores, never amounts.
    sender->SetScoreMultiplier(2);
    sender->SetAppIdentifier("custom.app");
    sender->SubmitAmount(7, false);
    // An empty identifier restores the one from the operator settings, so only the amount report
    // above carries custom.app. The multiplier of 2 turns score 5 into 10 and score 3 into 6,
    // while amounts 7 and 4 stay as they are.
    sender->SetAppIdentifier("");
    sender->SubmitScore(5, false);
    sender->SubmitScoreAmount(3, 4, true);
    sender->SubmitCustomStats({{"zeta", "1"}, {"alpha", "2"}}, false);
    sender->SubmitCustomStats({}, true);
    FramesUntilAnswered(5);
    const std::string custom = "/games/progress?game_id=custom.app&gaid=" + Gaid();
    // Sent in the same frame, they may reach the server in any order.
    EXPECT_THAT(Targets(), UnorderedElementsAre(custom + "&amount=7&is_new_record=False",
                                                Head() + "&score=10&is_new_record=False",
                                                Head() + "&score=6&amount=4&is_new_record=True",
                                                Head() + "&zeta=1&alpha=2&is_new_record=False",
                                                Head() + "&is_new_record=True"));
    EXPECT_TRUE(log.Contains("Set custom identifier: custom.app"));
    EXPECT_TRUE(log.Contains("Set default identifier: com.test.game"));
}

// A space becomes %20 rather than a plus, and a literal plus is encoded as well. Encoding works
// byte by byte: "ü" is two bytes in UTF-8 and gives two escapes.
TEST(PercentEncodeTest, KeepsOnlyUnreservedCharacters) {
    struct Case {
        const char* text;
        const char* encoded;
    };
    const Case cases[] = {
        {"", ""},
        {"Az09-._~", "Az09-._~"},
        {"fb login", "fb%20login"},
        {"a&b=c?d#e", "a%26b%3Dc%3Fd%23e"},
        {"100%", "100%25"},
        {"1+1", "1%2B1"},
        {"/games/", "%2Fgames%2F"},
        {"ü", "%C3%BC"},
        {"\n\t", "%0A%09"},
    };
    for (const Case& c : cases) EXPECT_EQ(PercentEncode(c.text), c.encoded) << c.text;
}

TEST_F(NetworkStatsSenderTest, CustomStatsWithAnyTextStayOneParameterEach) {
    sender = Make();
    // Each range of unreserved characters is kept to both its ends; its neighbours outside are encoded.
    sender->SubmitCustomStats(
        {{"type", "fb_login"}, {"who & why", "a=b&c"}, {"AZaz09-._~", "@[`{/:"}, {"x", "AZaz09-._~"}}, true);
    FramesUntilAnswered(1);
    // Stops the test here on a wrong count, because the next check indexes the first target.
    ASSERT_EQ(server.ReceivedCount(), 1u);
    // Names are encoded like values: the ampersand in "who & why" becomes %26 and so cannot start
    // another parameter. The parameters keep the order they were given in.
    EXPECT_EQ(Targets()[0], Head() +
                                "&type=fb_login&who%20%26%20why=a%3Db%26c&AZaz09-._~=%40%5B%60%7B%2F%3A"
                                "&x=AZaz09-._~&is_new_record=True");
}

TEST_F(NetworkStatsSenderTest, WithoutABaseAddressEachReportEndsWithTheErrorLine) {
    UseBaseAddress("");
    sender = Make();
    sender->SubmitScore(1, true);
    sender->SubmitScore(2, true);
    // A report that fails this way must still leave the queue, otherwise the loop runs through all
    // its 200 steps.
    for (int i = 0; i < 200 && sender->QueuedCount() > 0; ++i) {
        engine.Step();
        std::this_thread::sleep_for(1ms);
    }
    Frames(2);
    EXPECT_EQ(log.Count("= Request Error: no stats server is set (stats.baseAddress is empty)"), 2u);
    EXPECT_EQ(server.ReceivedCount(), 0u);
}

TEST_F(NetworkStatsSenderTest, ServerErrorsAreLoggedAndASilentServerStallsNoFrame) {
    server.Answer("/games/progress", Reply::Text(503, "busy"));
    sender = Make();
    sender->SubmitScore(1, true);
    FramesUntilAnswered(1);
    EXPECT_TRUE(log.Contains("= Request Error: HTTP 503"));

    server.Answer("/games/progress", Reply::Silent());
    sender->SubmitScore(2, true);
    // No frame is stepped between the submit and this wait, so the request must already have left
    // from within SubmitScore.
    ASSERT_TRUE(server.WaitForRequests(2));
    const std::uint64_t before = Time::FrameCount();
    Frames(30);
    EXPECT_EQ(Time::FrameCount(), before + 30);
    EXPECT_EQ(client.InFlight(), 1);
    EXPECT_EQ(log.Count("= Request"), 1u) << "the silent request is still waiting, and the frames went on";
}

TEST_F(NetworkStatsSenderTest, ScoresWithinTheCooldownAreHeldBackAndSentTogether) {
    sender = Make();
    // At game time 0 the cooldown since the start has not passed yet.
    for (int i = 0; i < 3; ++i) sender->SubmitScoreCooldown(10, true);
    EXPECT_TRUE(log.Contains("Not submit - cooldown: 10.000000 delayed: 30"));
    // 601 frames at 60 a second are just over the 10 s cooldown. The held 30 does not go out by
    // itself when the time is up; the next score triggers it, and 30 + 10 arrives as 40.
    Frames(10 * 60 + 1);
    EXPECT_EQ(server.ReceivedCount(), 0u);
    sender->SubmitScoreCooldown(10, true);
    FramesUntilAnswered(1);
    EXPECT_EQ(Targets(), std::vector<std::string>{Head() + "&score=40&is_new_record=True"});
    EXPECT_TRUE(log.Contains("SubmitScoreCooldown 40"));
}

TEST_F(NetworkStatsSenderTest, IgnoringOnCooldownSendsOnlyTheLastScore) {
    sender = Make(true);
    for (int i = 0; i < 3; ++i) sender->SubmitScoreCooldown(10, true);
    EXPECT_TRUE(log.Contains("Not submit - cooldown: 10.000000"));
    EXPECT_FALSE(log.Contains("delayed:"));
    Frames(10 * 60 + 1);
    // The three earlier scores were dropped rather than summed, so this one goes out as 10, not
    // 40.
    sender->SubmitScoreCooldown(10, true);
    FramesUntilAnswered(1);
    EXPECT_EQ(Targets(), std::vector<std::string>{Head() + "&score=10&is_new_record=True"});
}

// The cooldown before the first score is the authored one, however long: a score a frame in goes at once.
TEST_F(NetworkStatsSenderTest, TheFirstCooldownFollowsTheAuthoredCooldown) {
    sender = Make(false, 30);
    // Moves game time off 0, where a first score would be held back.
    Frames(1);
    sender->SubmitScoreCooldown(7, true);
    sender->SubmitScoreCooldown(1, true);
    EXPECT_TRUE(log.Contains("Not submit - cooldown: 0.000000 delayed: 1")) << "the second waits 30 s";
    FramesUntilAnswered(1);
    EXPECT_EQ(Targets(), std::vector<std::string>{Head() + "&score=7&is_new_record=True"});
}

TEST_F(NetworkStatsSenderTest, TheFirstCooldownScoreGoesAtOnceAndForcingSendsWhatWaits) {
    sender = Make();
    Frames(1);
    sender->SubmitScoreCooldown(7, true);
    sender->SubmitScoreCooldown(1, true);
    // Sends the held score 1 with the flag of this call, so it arrives as False although it was
    // submitted with true.
    sender->SubmitScoreCooldownForced(false);
    sender->SubmitScoreCooldownForced(false);  // nothing held back: nothing sent
    // Nothing is held back at this point, so the amount is not sent on its own either. The same
    // call two lines on finds score 2 waiting and sends both in one report.
    sender->SubmitScoreAmountCooldownForced(9, true);
    sender->SubmitScoreCooldown(2, true);
    sender->SubmitScoreAmountCooldownForced(9, true);
    FramesUntilAnswered(3);
    EXPECT_THAT(Targets(), UnorderedElementsAre(Head() + "&score=7&is_new_record=True",
                                                Head() + "&score=1&is_new_record=False",
                                                Head() + "&score=2&amount=9&is_new_record=True"));
}

TEST_F(NetworkStatsSenderTest, ATimedMultiplierExpiresAtTheFirstScoreAfterItsEnd) {
    auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 50);
    // The clock captures the local variable by reference, so adding to it moves the sender's wall
    // time without any waiting.
    WallClock::Set([&] { return now; });
    sender = Make();
    sender->SetScoreMultiplier(3, 60);
    EXPECT_EQ(sender->GetScoreMultiplied(2), 6);
    now += std::chrono::seconds(60);
    EXPECT_EQ(sender->GetScoreMultiplied(2), 6) << "not later than its end yet";
    now += std::chrono::seconds(1);
    // Clears the lines of the earlier calls, so the match on MULT 3 can only come from the call
    // that finds the multiplier expired. That call already returns the plain 2, and the one after
    // it logs MULT 1.
    log.Clear();
    EXPECT_EQ(sender->GetScoreMultiplied(2), 2);
    EXPECT_TRUE(log.Contains("SCORE 2 MULT 3")) << "the line shows the multiplier it found";
    EXPECT_EQ(sender->GetScoreMultiplied(2), 2);
    EXPECT_TRUE(log.Contains("SCORE 2 MULT 1"));

    // Set without a duration, the multiplier has no end: 1000 hours later 2 still gives 8.
    sender->SetScoreMultiplier(4);
    now += std::chrono::hours(1000);
    EXPECT_EQ(sender->GetScoreMultiplied(2), 8);
}

}  // namespace
