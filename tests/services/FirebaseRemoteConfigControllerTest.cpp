/*
 * Runs the remote configuration controller against a local test server that plays the
 * configuration service. A test scripts the server's answer, starts the analytics client, places
 * the controller and runs frames until the values are in or the fetch has ended. A successful
 * fetch replaces defaults, raises onUpdated and then runs the queued actions; a failed, silent or
 * offline one leaves the defaults in force and runs neither. The answer is scripted before the
 * client starts, so that the first fetch already finds it.
 */
#include "services/FirebaseRemoteConfigController.h"

#include <limits>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "platform/device/Device.h"
#include "services/FirebaseInitializer.h"

namespace {

using Reply = TestHttpServer::Reply;

class FirebaseRemoteConfigControllerTest : public ServicesFixture {
protected:
    // The controller as the scene would place it, with its authored settings.
    FirebaseRemoteConfigController* Controller(FirebaseRemoteConfigController::Settings settings = {}) {
        GameObject* object = GameObject::Create("FirebaseRemoteConfigController");
        // While the object is inactive the component can be added and given its settings;
        // activating it afterwards means its start code sees them.
        object->SetActive(false);
        auto* controller = object->AddComponent<FirebaseRemoteConfigController>();
        // Switched on whatever the test passed in, because the tests read the controller's log
        // lines.
        settings._isLog = true;
        controller->settings = std::move(settings);
        object->SetActive(true);
        return controller;
    }

    bool UntilUpdated(FirebaseRemoteConfigController* controller) {
        // Once the values are in, the comma expression runs one more frame so that callbacks due
        // on the main thread have been made. If the wait runs out, the && stops there and the
        // result is false.
        return FramesUntil([&] { return controller->isUpdated(); }) && (Frames(1), true);
    }

    // Runs until the fetch has ended one way or the other.
    void UntilFetchEnded() {
        // The client's fetch status is watched because isUpdated stays false after a failed fetch.
        // A failed ASSERT leaves only this helper, so the calling test goes on.
        ASSERT_TRUE(
            FramesUntil([&] { return analytics->Info().lastFetchStatus != LastFetchStatus::Pending; }));
        Frames(5);
    }
};

TEST_F(FirebaseRemoteConfigControllerTest, FetchedValuesArriveWithOnUpdatedOnTheMainThread) {
    server.Answer("/config", Reply::Text(200, R"({"inter_delay": "45", "rewarded_count_1": 4})"));
    StartAnalytics();
    auto* controller = Controller();
    int updates = 0;
    controller->onUpdated += [&] { ++updates; };
    controller->AddDefault("inter_delay", "30");
    // No frame has run since the controller was created, so the registered 30 answers, not the
    // fallback 1.
    EXPECT_EQ(controller->GetValue<std::int32_t>("inter_delay", 1), 30) << "the default before any fetch";

    ASSERT_TRUE(UntilUpdated(controller));
    // Further frames give a repeated onUpdated or a second fetch the chance to show up in the
    // counts below.
    Frames(10);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(controller->GetValue<std::int32_t>("inter_delay", 1), 45);
    // The server sent this one as a bare JSON number and inter_delay as a string; both have to
    // read as integers.
    EXPECT_EQ(controller->GetValue<std::int64_t>("rewarded_count_1", 0), 4);
    EXPECT_TRUE(log.Contains("Remote data loaded and ready (last fetch time "));
    for (const char* line :
         {"### [FirebaseRemote]: InitializeFirebase",
          "### [FirebaseRemote]: RemoteConfig configured and ready!",
          "### [FirebaseRemote]: Fetching data...", "### [FirebaseRemote]: Fetch completed successfully!",
          "### [FirebaseRemote]: Data loaded!", "### [FirebaseRemote]: CallOnFetched"})
        EXPECT_TRUE(log.Contains(line)) << line;
    EXPECT_EQ(server.ReceivedCount(), 1u) << "one fetch per run";
}

TEST_F(FirebaseRemoteConfigControllerTest, TheFirstRegistrationWinsOverAuthoredAndBuiltInDefaults) {
    // The failing server keeps fetched values out, so only the defaults can answer.
    server.Answer("/config", Reply::Text(503));
    StartAnalytics();
    FirebaseRemoteConfigController::Settings settings;
    settings.defaultData = {{"inter_delay", "60"}, {"rewarded_count_1", "7"}, {"max_placement", "menu"}};
    auto* controller = Controller(std::move(settings));
    // Three values compete for this key. 30 is registered first and stays, 99 comes second, and
    // the authored 60 is offered later, as its log line shows, without replacing it.
    controller->AddDefault("inter_delay", "30");
    controller->AddDefault("inter_delay", "99");
    UntilFetchEnded();
    EXPECT_FALSE(controller->isUpdated());
    EXPECT_EQ(controller->GetValue<std::string>("inter_delay", ""), "30");
    EXPECT_EQ(controller->GetValue("max_placement", ""), "menu");
    EXPECT_EQ(controller->GetValue<std::int64_t>("rewarded_count_1", 0), 7) << "authored beats built-in";
    EXPECT_EQ(controller->GetValue<std::int64_t>("sessionLenghtToInvokeBonusMessage", 0), 10);
    // The fallback is the opposite of the expected value, so `false` can only come from a default.
    EXPECT_EQ(controller->GetValue<bool>("isPartOfBonusExperiment", true), false);
    EXPECT_EQ(controller->GetValue<std::string>("isPartOfBonusExperiment", ""), "false");
    EXPECT_TRUE(log.Contains("### [FirebaseRemote]: Add Def inter_delay 60"));
    // The line is written on the worker thread, so frames run until it appears.
    EXPECT_TRUE(FramesUntil([&] { return log.Contains("Fetch failed for unknown reason"); }));
}

TEST_F(FirebaseRemoteConfigControllerTest, TypedReads) {
    server.Answer("/config", Reply::Text(200, R"({"comma": "1,5", "point": "2.5", "letters": "abc",
        "spaced": " -42 ", "huge": "99999999999", "exp": "1e3", "yes": "true", "n": 12})"));
    StartAnalytics();
    auto* controller = Controller();
    ASSERT_TRUE(UntilUpdated(controller));
    struct IntCase {
        const char* key;
        std::int32_t expected;
    };
    // The fallback 7 is for unknown keys only. A key that is present but unreadable as a 32-bit
    // integer gives 0: "2.5", "abc" and 99999999999 all do, while spaces around -42 are accepted.
    for (const IntCase& c : std::vector<IntCase>{
             {"spaced", -42}, {"n", 12}, {"point", 0}, {"letters", 0}, {"huge", 0}, {"unknown", 7}})
        EXPECT_EQ(controller->GetValue<std::int32_t>(c.key, 7), c.expected) << c.key;
    struct FloatCase {
        const char* key;
        float expected;
    };
    // The same rule for floats: a comma works as the decimal separator, an exponent is read,
    // letters give 0 and only the unknown key gives the fallback.
    for (const FloatCase& c : std::vector<FloatCase>{
             {"comma", 1.5f}, {"point", 2.5f}, {"exp", 1000.0f}, {"letters", 0.0f}, {"unknown", 2.25f}})
        EXPECT_FLOAT_EQ(controller->GetValue<float>(c.key, 2.25f), c.expected) << c.key;
    // The text that was too large for 32 bits fits in 64 and comes back whole.
    EXPECT_EQ(controller->GetValue<std::int64_t>("huge", 0), 99999999999);
    EXPECT_DOUBLE_EQ(controller->GetValue<double>("point", 0), 2.5);
    EXPECT_TRUE(controller->GetValue<bool>("yes", false));
    EXPECT_EQ(controller->GetValue<std::string>("unknown", "mine"), "mine");
}

// A count read as a 32-bit integer keeps each end of its range; one beyond is unreadable, read as 0 like
// any other. So for a timing read as a float at its largest value.
TEST_F(FirebaseRemoteConfigControllerTest, TypedReadsKeepTheEndsOfTheirRange) {
    server.Answer("/config", Reply::Text(200, R"({"top": "2147483647", "overTop": "2147483648",
        "bottom": "-2147483648", "underBottom": "-2147483649",
        "largest": "3.4028235e38", "overLargest": "3.5e38"})"));
    StartAnalytics();
    auto* controller = Controller();
    ASSERT_TRUE(UntilUpdated(controller));
    EXPECT_EQ(controller->GetValue<std::int32_t>("top", 7), 2147483647);
    EXPECT_EQ(controller->GetValue<std::int32_t>("overTop", 7), 0);
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, and the minus sign
    // is applied only after the number has been read.
    EXPECT_EQ(controller->GetValue<std::int32_t>("bottom", 7), -2147483647 - 1);
    EXPECT_EQ(controller->GetValue<std::int32_t>("underBottom", 7), 0);
    // An exact comparison: the largest float has to come back as itself, not as a close neighbour.
    EXPECT_EQ(controller->GetValue<float>("largest", 7), std::numeric_limits<float>::max());
    EXPECT_EQ(controller->GetValue<float>("overLargest", 7), 0);
}

TEST_F(FirebaseRemoteConfigControllerTest, ValueChecksMatchExactlyAndRunBeforeQueuedActions) {
    server.Answer("/config", Reply::Text(200, R"({"mode": "on"})"));
    StartAnalytics();
    FirebaseRemoteConfigController::Settings settings;
    std::vector<std::string> order;
    settings.onUpdatedAct.resize(2);
    settings.onUpdatedAct[0].key = "mode";
    // Differs from the server's value only in the capital letter, so this action must stay silent.
    settings.onUpdatedAct[0].valueCheck = "On";
    settings.onUpdatedAct[0].action.Bind([&] { order.push_back("On"); });
    settings.onUpdatedAct[1].key = "mode";
    settings.onUpdatedAct[1].valueCheck = "on";
    settings.onUpdatedAct[1].action.Bind([&] { order.push_back("on"); });
    auto* controller = Controller(std::move(settings));
    controller->onUpdated += [&] { order.push_back("onUpdated"); };
    controller->ExecuteWhenInited([&] { order.push_back("queued 1"); });
    // An empty action between two real ones has to be skipped without disturbing their order.
    controller->ExecuteWhenInited({});
    controller->ExecuteWhenInited([&] { order.push_back("queued 2"); });
    ASSERT_TRUE(UntilUpdated(controller));
    EXPECT_EQ(order, (std::vector<std::string>{"on", "onUpdated", "queued 1", "queued 2"}));
    EXPECT_TRUE(log.Contains("### [FirebaseRemote]: event mode is NOT triggered! Value mismatch"));
    EXPECT_TRUE(log.Contains("### [FirebaseRemote]: event mode is triggered! Value OK!"));

    // No frame runs between this call and the check, so the action has to run inside the call.
    controller->ExecuteWhenInited([&] { order.push_back("now"); });
    EXPECT_EQ(order.back(), "now") << "after the fetch an action runs at once";
}

TEST_F(FirebaseRemoteConfigControllerTest, UnsuccessfulFetchesLeaveTheDefaults) {
    struct Case {
        Reply reply;
        const char* line;  // what the engine log says, or empty
    };
    // Throttling last: while it lasts no fetch goes out.
    const Case cases[] = {
        {Reply::Text(500), "Fetch failed for unknown reason"},
        {Reply::Text(200, "{not json"), ""},
        {Reply::Text(429).WithHeader("Retry-After", "300"), "Fetch throttled until "},
    };
    // The controller starts the first fetch by itself, so its answer is set here; the loop asks
    // for the later ones with FetchDataAsync.
    server.Answer("/config", cases[0].reply);
    StartAnalytics();
    auto* controller = Controller();
    controller->AddDefault("inter_delay", "30");
    int updates = 0;
    controller->onUpdated += [&] { ++updates; };
    const char* const FAILED = "### [FirebaseRemote]: Fetch encountered an error.";
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (i > 0) {
            server.Answer("/config", cases[i].reply);
            controller->FetchDataAsync();
        }
        // The engine-log line follows on the worker thread.
        const std::string line = cases[i].line;
        EXPECT_TRUE(FramesUntil([&] {
            // The controller logs its error once per failed fetch, so after case i the count is i
            // + 1. Waiting for the exact number keeps an earlier failure from passing for this
            // one.
            return log.Count(FAILED) == i + 1 && (line.empty() || log.Contains(line));
        })) << i
            << ": " << line;
    }
    Frames(10);
    EXPECT_FALSE(controller->isUpdated());
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(controller->GetValue<float>("inter_delay", 1), 30.0f);
    // The one line is from the 500 reply; the unreadable body and the throttled reply must not add
    // another.
    EXPECT_EQ(log.Count("Fetch failed for unknown reason"), 1u) << "an invalid body adds no engine log line";
}

TEST_F(FirebaseRemoteConfigControllerTest, ASilentServerNeverHoldsAFrame) {
    server.Answer("/config", Reply::Silent());
    StartAnalytics();
    auto* controller = Controller();
    int queued = 0;
    controller->ExecuteWhenInited([&] { ++queued; });
    // The time is taken only after the request has reached the server, so the 120 frames below run
    // with the fetch still pending.
    ASSERT_TRUE(FramesUntil([&] { return server.ReceivedCount() > 0; }));
    auto start = std::chrono::steady_clock::now();
    Frames(120);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(controller->isUpdated());
    EXPECT_EQ(queued, 0);
}

TEST_F(FirebaseRemoteConfigControllerTest, OfflineForTheWholeRunNothingRuns) {
    server.Answer("/config", Reply::Text(200, R"({"inter_delay": "45"})"));
    // Set before the client starts, so that not even the first fetch goes out; the server has an
    // answer ready and must receive no request.
    Device::SetOffline(true);
    StartAnalytics();
    auto* controller = Controller();
    int calls = 0;
    controller->onUpdated += [&] { ++calls; };
    controller->ExecuteWhenInited([&] { ++calls; });
    UntilFetchEnded();
    Frames(30);
    // The flag is static and would reach later tests. This line runs even if the wait above fails,
    // because its ASSERT returns only from the helper.
    Device::SetOffline(false);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(server.ReceivedCount(), 0u);
    // No default was registered for the key and nothing was fetched, so the caller's own fallback
    // comes back.
    EXPECT_EQ(controller->GetValue<std::int32_t>("inter_delay", 5), 5);
}

}  // namespace
