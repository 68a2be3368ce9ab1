/*
 * Checks the path from the prompt's gates (share, event count, time, stored outcomes) through the
 * opinion question and the rating request to the store page and the analytics events. A test
 * registers remote values, starts the controller, moves a fake wall clock and asks for the dialog;
 * a scripted presenter answers by caption, and the controller hears each answer in a later frame.
 * The fake clock moves only through Advance and Later, while running frames moves engine time, so
 * tests that need both drive both. Stored preferences and the controller's per-run state outlive a
 * controller, so loops that start several clear what would stop the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/OperatorSettings.h"
#include "platform/engine/Clock.h"
#include "platform/framework/Localization.h"
#include "platform/sdk/dialogs/NativeDialogs.h"
#include "platform/storage/Prefs.h"
#include "rating/RateUsPopupController.h"
#include "services/FirebaseRemoteConfigController.h"
#include "services/ServicesFixture.h"
#include "support/InMemorySettings.h"
#include "support/ShippedContent.h"

namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

// Answers dialogs by caption from a list and remembers their messages.
class CaptionPresenter final : public DialogPresenter {
public:
    // Takes one caption off the list per dialog, whether or not a button carries it. With {"Yes",
    // "Later"} the first dialog presses "Yes" and the second "Later". The sink is called once on
    // every path.
    void Present(const DialogRequest& request, AnswerSink answer) override {
        shown.push_back(request.message);
        std::string next = answers.empty() ? "" : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        for (size_t i = 0; i < request.buttons.size(); ++i)
            if (request.buttons[i] == next) return answer({static_cast<int>(i)});
        answer({});
    }
    void OpenUrl(const std::string& url) override { opened.push_back(url); }

    Strings answers;
    Strings shown;
    Strings opened;
};

constexpr const char* QUESTION = "Do you like the game?";
constexpr const char* RATE = "Please rate us on the Play Store";

class RateUsTest : public ServicesFixture {
protected:
    RateUsTest() {
        // The per-run state outlives a controller object, so what an earlier test left would
        // change this one, for instance by keeping the start trigger from running.
        RateUsPopupController::ResetRunForTests();
        Localization::Load(ShippedContentDir() / Localization::FILE_NAME);
        // The clock function reads a member of this fixture. The destructor has to reset it, or a
        // later clock read would reach a destroyed object.
        WallClock::Set([this] { return now.load(); });
        auto owned = std::make_unique<CaptionPresenter>();
        dialogs = owned.get();
        engine.System<NativeDialogSystem>().SetPresenter(std::move(owned));
        OperatorSettings store;
        // No application identifier is set, so the store link in the rating test carries the one
        // in force without it, com.sinkhole.game.
        store.storeWebAddress = "https://store.invalid";
        OperatorSettings::SetCurrent(store);
    }
    ~RateUsTest() override {
        WallClock::Reset();
        OperatorSettings::SetCurrent({});
    }

    // Remote values as the server would send them: registered first, so the controller's defaults lose.
    void Remote(const std::string& key, const std::string& value) {
        // The first registration of a key wins, so this has to run before Start creates the
        // controller. Calling it again for the same key does not change the value.
        Analytics();
        FirebaseRemoteConfigController::instance()->AddDefault(key, value);
    }
    // The default arguments open the gates: 100 percent covers each share from 1 to 99, and
    // neither a delay nor an event count is asked for. The time gate is strict even at a delay of
    // 0, so a test still moves the clock on before it asks.
    void OpenPrompt(int percentage = 100, int delay = 0, int matches = 0) {
        Remote("rate_dialog_show_percentage", std::to_string(percentage));
        Remote("rate_dialog_delay", std::to_string(delay));
        Remote("rate_dialog_matches_required", std::to_string(matches));
    }
    RateUsPopupController& Start(RateUsPopupController::Settings settings = {}) {
        Analytics();
        auto* controller = GameObject::Create("RateUs")->AddComponent<RateUsPopupController>();
        // The settings go in before the first frame, so the start code that this frame runs,
        // including the start trigger, already sees them.
        controller->SetSettings(settings);
        Frames(1);
        return *controller;
    }
    // A separate load and store are enough because only the test thread writes `now`; the worker
    // just reads it.
    void Advance(std::chrono::seconds by) { now = now.load() + by; }
    // The analytics client, without remote configuration unless a test started one with it.
    void Analytics() {
        // Remote and Start both come through here. The check keeps a single client, and a test
        // that started one with remote configuration keeps that one.
        if (!analytics) StartAnalytics("");
    }
    // Moves the wall clock on, then lets a frame deliver dialog answers.
    void Later(std::chrono::seconds by) {
        // The clock moves before the frame, so an answer delivered in that frame is handled at the
        // new time. The test of the Later button depends on this order.
        Advance(by);
        Frames(1);
    }

    InMemorySettings settings;
    // Read by the analytics client's worker too.
    std::atomic<std::chrono::system_clock::time_point> now{std::chrono::system_clock::time_point{} +
                                                           1'000'000'000s};
    CaptionPresenter* dialogs;
};

// The percentage stays at its default of 0, which no drawn share can pass. The share is drawn and
// stored all the same, and the fallback of -1 would fail the range check if it were not.
TEST_F(RateUsTest, AFreshInstallDrawsAndKeepsAShareAndTheDefaultPercentageKeepsThePromptOff) {
    RateUsPopupController& rateUs = Start({.isDebug = false});
    Later(1000s);
    rateUs.OpinionDialogShow(true, 0);
    const int share = Prefs::GetInt("RATE_US_PERCENT", -1);
    EXPECT_GE(share, 1);
    EXPECT_LE(share, 99);
    EXPECT_TRUE(log.Contains("### [RateUsPopup]: User RateUs percent is " + std::to_string(share)));
    rateUs.OpinionDialogShow(true, 0);
    EXPECT_EQ(Prefs::GetInt("RATE_US_PERCENT", -1), share) << "drawn once";
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(RateUsTest, TheShareIsDrawnFrom1To99) {
    RateUsPopupController& rateUs = Start({.isDebug = false});
    // Both start outside the range of 1 to 99, so the first draw replaces them.
    int lowest = 100, highest = 0;
    for (int install = 0; install < 2000; ++install) {
        // Removing the key makes every pass a fresh install. With 99 equally likely values, 2000
        // draws miss a given end with a chance of (98/99)^2000, about 1.5 in a billion.
        Prefs::DeleteKey("RATE_US_PERCENT");
        rateUs.OpinionDialogShow(false, 0);
        const int share = Prefs::GetInt("RATE_US_PERCENT", -1);
        lowest = std::min(lowest, share);
        highest = std::max(highest, share);
    }
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 99);
}

TEST_F(RateUsTest, TheDebugShareIsZeroAndStaysUnstored) {
    // Only the delay is opened, so that one second passes the time gate; the percentage is left at
    // its default to meet the share of 0.
    Remote("rate_dialog_delay", "0");
    RateUsPopupController& rateUs = Start({.isDebug = true});
    Later(1s);
    rateUs.OpinionDialogShow(false, 0);
    EXPECT_FALSE(Prefs::HasKey("RATE_US_PERCENT"));
    EXPECT_EQ(dialogs->shown, Strings{QUESTION}) << "percentage 0 passes a share of 0";
}

TEST_F(RateUsTest, TheGatesStopInOrderWithTheirLogLines) {
    // Two events are required remotely while the authored setting says 5. The first call counts to
    // 1 and stops; the second reaches 2 and shows the question, so the remote number decides
    // although a log line prints 1/5.
    OpenPrompt(100, 0, 2);
    RateUsPopupController& rateUs = Start({.showAfterEventCounted = 5, .isDebug = false});
    Later(1s);
    rateUs.OpinionDialogShow(true, 0);
    EXPECT_TRUE(log.Contains("### [RateUsPopup]: you got 1 wins"));
    EXPECT_TRUE(log.Contains("### [RateUsPopup]: True False"));
    EXPECT_TRUE(log.Contains("### [RateUsPopup]: Dialog not ready. Time: True (now: "));
    EXPECT_TRUE(log.Contains("delay 0  events: 1/5")) << "the authored count, not the remote one";
    EXPECT_EQ(log.Count("Dialog not ready."), 2u) << "checked for the log, then again as a gate";
    EXPECT_TRUE(dialogs->shown.empty());

    rateUs.OpinionDialogShow(true, 0);
    EXPECT_TRUE(log.Contains("### [RateUsPopup]: Dialog ready! (2/2"));
    EXPECT_EQ(dialogs->shown, Strings{QUESTION});
    EXPECT_TRUE(log.Contains("### [RateUsPopup]: Opinion Dialog showing"));
    // Showing the question set the counter back to 0, so this event logs "1 wins" for the second
    // time instead of "3 wins".
    rateUs.AddEventCounter();
    EXPECT_EQ(log.Count("### [RateUsPopup]: you got 1 wins"), 2u) << "the question starts the count again";
}

TEST_F(RateUsTest, TheTimeGateIsStrict) {
    OpenPrompt(100, 60, 0);
    RateUsPopupController& rateUs = Start();
    // The next showing is due 60 s after the start. At 60 s exactly nothing may appear, at 61 s
    // the question does. No frame is needed, since a dialog without a delay is presented inside
    // the call.
    Advance(60s);
    rateUs.OpinionDialogShow(false, 0);
    EXPECT_TRUE(dialogs->shown.empty()) << "exactly at the next-show moment";
    Advance(1s);
    rateUs.OpinionDialogShow(false, 0);
    EXPECT_EQ(dialogs->shown, Strings{QUESTION});
}

TEST_F(RateUsTest, NoOnEitherDialogIsFinalAcrossRuns) {
    struct Case {
        Strings answers;
        Strings events;
    };
    for (const Case& c : {Case{.answers = {"No"}, .events = {QUESTION}},
                          Case{.answers = {"Yes", "No"}, .events = {QUESTION, RATE}}}) {
        // The case before stored its refusal. Unless it is removed together with the per-run
        // state, the second case would never be asked.
        Prefs::DeleteKey("USER_SAY_NO");
        RateUsPopupController::ResetRunForTests();
        OpenPrompt();
        dialogs->shown.clear();
        dialogs->answers = c.answers;
        RateUsPopupController& rateUs = Start();
        Later(1s);
        rateUs.OpinionDialogShow(false, 0);
        // Two frames for two dialogs: the first delivers "Yes", which brings up the rating
        // request, and the second delivers the answer to that one.
        Frames(2);
        EXPECT_EQ(dialogs->shown, c.events);
        EXPECT_EQ(Prefs::GetInt("USER_SAY_NO"), 1);

        // The next run, with every rule met.
        Destroy(&rateUs.gameObject());
        Frames(1);
        RateUsPopupController& next = Start();
        // The clock and the counted event leave only the stored refusal to hold the question back.
        Later(1000s);
        next.OpinionDialogShow(true, 0);
        Frames(1);
        EXPECT_EQ(dialogs->shown, c.events) << "asked again after No";
        Destroy(&next.gameObject());
        Frames(1);
    }
}

// Each answer reaches the analytics channel under its event's own name.
TEST_F(RateUsTest, EveryAnswerReachesTheAnalyticsChannelAsWritten) {
    struct Case {
        Strings answers;
        Strings events;
    };
    // Names are compared exactly, letter case included: the opinion dialog reports "No_press" but
    // the rating dialog "no_press".
    const Case cases[] = {
        {{"No"}, {"ask_opinion_dialog_show", "ask_opinion_dialog_No_press"}},
        {{"Yes", "Yes"},
         {"ask_opinion_dialog_show", "ask_opinion_dialog_yes_press", "rate_dialog_show",
          "rate_dialog_yes_press"}},
        {{"Yes", "No"},
         {"ask_opinion_dialog_show", "ask_opinion_dialog_yes_press", "rate_dialog_show",
          "rate_dialog_no_press"}},
        {{"Yes", "Later"},
         {"ask_opinion_dialog_show", "ask_opinion_dialog_yes_press", "rate_dialog_show",
          "rate_dialog_later_press"}},
    };
    OpenPrompt();
    constexpr std::string_view CHANNEL = "Analytics [FirebaseLogger]: LogEvent: ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.back());
        // A refusal and a finished rating each stop the prompt for good, so both are removed. The
        // log is cleared as well, so that only this case's events are collected.
        Prefs::DeleteKey("USER_SAY_NO");
        Prefs::DeleteKey("RateUs_alreadyRated");
        RateUsPopupController::ResetRunForTests();
        log.Clear();
        dialogs->answers = c.answers;
        RateUsPopupController& rateUs = Start();
        Later(1000s);
        rateUs.OpinionDialogShow(false, 0);
        Frames(2);
        Strings events;
        // What follows the prefix has to equal the event name, so anything appended to the name
        // fails the comparison too.
        for (const LogLine& line : log.Lines())
            if (line.text.starts_with(CHANNEL)) events.push_back(line.text.substr(CHANNEL.size()));
        EXPECT_EQ(events, c.events);
        Destroy(&rateUs.gameObject());
        Frames(1);
    }
}

TEST_F(RateUsTest, RatingOpensTheStorePageAndStopsThePrompt) {
    OpenPrompt();
    dialogs->answers = {"Yes", "Yes"};
    RateUsPopupController& rateUs = Start();
    Later(1s);
    rateUs.OpinionDialogShow(false, 0);
    Frames(2);
    EXPECT_EQ(Prefs::GetInt("RateUs_alreadyRated"), 1);
    EXPECT_EQ(dialogs->opened, Strings{"https://store.invalid/store/apps/details?id=com.sinkhole.game"});
    // The clock is far past any delay, so the count staying at 2 comes from the stored rating
    // alone.
    Later(1000s);
    rateUs.OpinionDialogShow(false, 0);
    EXPECT_EQ(dialogs->shown.size(), 2u);
}

// Counted from the start: the question comes at 31 s and the press of "Later" is handled at 51 s,
// which makes the next showing due at 81 s. Asking at 80 s shows nothing, asking at 82 s does.
// Were the delay counted from the rating dialog's appearance at 31 s, it would be over at 61 s and
// the check at 80 s would fail.
TEST_F(RateUsTest, LaterPostponesByTheDelay) {
    OpenPrompt(100, 30, 0);
    dialogs->answers = {"Yes", "Later"};
    RateUsPopupController& rateUs = Start();
    Later(31s);
    rateUs.OpinionDialogShow(false, 0);
    Frames(1);  // "Yes": the rate dialog, whose answer comes with a later frame
    EXPECT_FALSE(log.Contains("LATER_CHOISE"));
    Later(20s);  // the player thinks it over: the delay counts from the press
    EXPECT_TRUE(log.Contains("### [RateUsPopup]: LATER_CHOISE"));
    EXPECT_EQ(Prefs::GetInt("USER_SAY_NO"), 0);
    Later(29s);
    rateUs.OpinionDialogShow(false, 0);
    EXPECT_EQ(dialogs->shown.size(), 2u) << "within the delay after Later";
    Later(2s);
    rateUs.OpinionDialogShow(false, 0);
    EXPECT_EQ(dialogs->shown.size(), 3u);
}

TEST_F(RateUsTest, TheCounterLivesInMemoryOrInTheStore) {
    for (bool kept : {false, true}) {
        RateUsPopupController::ResetRunForTests();
        // The stored 4 tells the modes apart. When the count is kept it is read and becomes 5;
        // otherwise counting starts from nothing, logs 1 and leaves the stored 4 alone.
        Prefs::SetInt("RateUsEventsCounter", 4);
        RateUsPopupController& rateUs = Start({.isSaveEventCountingBetweenSessions = kept});
        rateUs.AddEventCounter();
        EXPECT_TRUE(log.Contains("you got " + std::to_string(kept ? 5 : 1) + " wins")) << "kept " << kept;
        EXPECT_EQ(Prefs::GetInt("RateUsEventsCounter"), kept ? 5 : 4);
        Destroy(&rateUs.gameObject());
        Frames(1);
    }
}

TEST_F(RateUsTest, ALongerDelayWaitsInGameTimeWithoutCheckingAgain) {
    OpenPrompt();
    RateUsPopupController& rateUs = Start();
    Later(1s);
    rateUs.OpinionDialogShow(false, 0.0001f);
    EXPECT_EQ(dialogs->shown.size(), 1u) << "0.0001 s counts as at once";
    Later(1000s);
    // This request passes the gates now and only its showing is put off; no answer is scripted, so
    // the earlier question did not end in "No".
    rateUs.OpinionDialogShow(false, 0.5f);
    Time::SetTimeScale(0);
    Frames(60);
    EXPECT_EQ(dialogs->shown.size(), 1u) << "game time stands still";
    Time::SetTimeScale(1);
    // Set while the dialog is still waiting. It would stop a new request, but not one already
    // accepted.
    Prefs::SetInt("USER_SAY_NO", 1);
    // 40 frames of 1/60 s are 0.67 s, past the half second asked for.
    Frames(40);
    EXPECT_EQ(dialogs->shown.size(), 2u) << "the rules were checked when asked, not when shown";
}

TEST_F(RateUsTest, TheStartTriggerRunsOncePerRunAcrossSceneLoads) {
    OpenPrompt();
    RateUsPopupController& first = Start({.isTriggerOnStart = true});
    EXPECT_TRUE(log.Contains("### [RateUsPopup]: Trigger OnStart after 3s..."));
    Time::SetTimeScale(0);
    // Frames do not move the fake wall clock, so the time gate has to be passed by hand; the
    // frames below run out the 3 s delay itself.
    Advance(5s);
    Frames(3 * 60 + 2);
    EXPECT_TRUE(log.Contains("### [RateUsPopup]: Trigger OnStart now."))
        << "real time, whatever the time scale";
    EXPECT_EQ(dialogs->shown, Strings{QUESTION});
    Time::SetTimeScale(1);

    // A new scene with a controller of its own, as after a reload.
    Destroy(&first.gameObject());
    engine.LoadScene([] {});
    Frames(1);
    // Nothing resets the per-run state here, so the new controller has to find the trigger already
    // used. The 4 s of frames below exceed the 3 s delay, which leaves time for a wrong second
    // trigger to act.
    Start({.isTriggerOnStart = true});
    Frames(4 * 60);
    EXPECT_EQ(log.Count("Trigger OnStart after"), 1u);
}

TEST_F(RateUsTest, FreshRemoteValuesSetTheNextShowFromTheStart) {
    // Scripted before the client starts, so the fetch finds the answer waiting. Start keeps this
    // client because one already exists.
    server.Answer("/config", TestHttpServer::Reply::Text(200, R"({"rate_dialog_delay": "7"})"));
    StartAnalytics();
    const auto started = now.load();
    RateUsPopupController& rateUs = Start({.secondsToNextShowing = 90});
    Advance(20s);  // the answer comes a while after the start
    ASSERT_TRUE(FramesUntil([&] { return log.Contains("### [RateUsPopup]: OnFbaseUpdated"); }));
    // The fetched 7 replaces the authored 90 and counts from the start, not from the answer: due
    // at 7 s, although the clock already stands at 20 s.
    EXPECT_EQ(rateUs.nextTimeShow, started + 7s);
    EXPECT_TRUE(log.Contains(" |  delay 7"));
    Frames(5);
    EXPECT_EQ(log.Count("OnFbaseUpdated"), 1u);
}

}  // namespace
