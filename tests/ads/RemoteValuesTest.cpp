// What remote configuration changes in the ads layer once a fetch from a loopback server succeeded: the
// pacing delays, the ad-break countdown and the placement.
#include <chrono>
#include <thread>

#include "ads/AdsFixture.h"
#include "platform/device/Http.h"
#include "platform/sdk/analytics/AnalyticsClient.h"
#include "support/TempDir.h"
#include "support/http/TestHttpServer.h"

namespace {

// Runs the real remote configuration path against a local server: a test calls ServeRemote with
// the values, then UntilFetched, and only then expects them to apply. What it asks in between
// shows the state before the fetch.
class RemoteValuesTest : public AdsFixture {
protected:
    RemoteValuesTest() { Http::SetClient(&http); }
    // The client is shut down while the HTTP client and the server it uses still exist. The global
    // pointers are then cleared, because they point to members that are about to be destroyed.
    ~RemoteValuesTest() override {
        if (analytics) analytics->Shutdown(std::chrono::steady_clock::now());
        AnalyticsClient::SetCurrent(nullptr);
        Http::SetClient(nullptr);
    }

    // The analytics client serving `values` as the remote configuration, and its controller started.
    void ServeRemote(const std::string& values) {
        // The answer is in place before anything can ask for it.
        server.Answer("/config", TestHttpServer::Reply::Text(200, values));
        AnalyticsClient::Setup setup;
        setup.dataDir = dir.path / "data";
        setup.remoteConfigUrl = server.Url("/config");
        setup.http = &http;
        analytics = std::make_unique<AnalyticsClient>(setup);
        AnalyticsClient::SetCurrent(analytics.get());
        // Called for its effect, not its result, and only after the client has been made current.
        FirebaseRemoteConfigController::instance();
    }

    // The two switches are separate: `remote` governs the delay between ads and `remoteFirst` the
    // first delay.
    static IntervalsSetting Pacing(float between, bool remote, std::string key, float first,
                                   bool remoteFirst) {
        IntervalsSetting s;
        s.delayBetweenAds = between;
        s.isRemote = remote;
        s.remoteKeyCustom = std::move(key);
        s.delayFirst = first;
        s.isRemoteFirst = remoteFirst;
        return s;
    }

    bool UntilFetched() {
        // Each round runs one frame for the main thread and sleeps 1 ms of real time for the
        // network. After 5000 rounds it gives up and returns false, so a failed fetch ends the
        // test instead of hanging it.
        for (int i = 0; i < 5000 && !FirebaseRemoteConfigController::instance()->isUpdated(); ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // One more frame lets work that waits for the update run before the caller checks its
        // results.
        Frames(1);
        return FirebaseRemoteConfigController::instance()->isUpdated();
    }

    TempDir dir;
    TestHttpServer server;
    HttpClient http;
    // Declared last and so destroyed first, ahead of the HTTP client, server and folder it was set
    // up with.
    std::unique_ptr<AnalyticsClient> analytics;
};

TEST_F(RemoteValuesTest, RemoteDelaysReplaceTheAuthoredOnesOnceFetched) {
    ServeRemote(R"({"inter_delay": "45", "first_inter_delay": "-1", "my_delay": "12,5"})");
    IntervalsSetting remote = Pacing(30, true, "", 60, true);
    IntervalsSetting custom = Pacing(30, true, "my_delay", -1, false);
    IntervalsSetting authored = Pacing(30, false, "", 60, false);
    // The same object gives 60 here and 45 after the fetch, so the delay is worked out at each
    // call and not kept.
    EXPECT_FLOAT_EQ(remote.DelayCurrent(), 60) << "before the fetch";
    ASSERT_TRUE(UntilFetched());

    EXPECT_FLOAT_EQ(remote.DelayCurrent(), 45) << "a remote first delay of -1 takes the delay between";
    EXPECT_FLOAT_EQ(custom.DelayCurrent(), 12.5f) << "the custom key, read with a decimal comma";
    EXPECT_FLOAT_EQ(authored.DelayCurrent(), 60) << "without the remote switches";
    // From here the first delay no longer counts: `authored` goes from 60 to its 30, while
    // `remote` stays at 45 because both of its delays came to that.
    IntervalsSettings::SetIsShowedOnce(true);
    EXPECT_FLOAT_EQ(remote.DelayCurrent(), 45);
    EXPECT_FLOAT_EQ(authored.DelayCurrent(), 30);
}

TEST_F(RemoteValuesTest, ThePlacementComesWithTheFetch) {
    ServeRemote(R"({"max_placement": "level_start"})");
    AdNetworksManager& ads = MakeManager(Units(false));
    Frames(1);  // the manager's first frame asks for the placement
    EXPECT_EQ(Placements::Get(), "max_placement_invalid");
    ASSERT_TRUE(UntilFetched());
    EXPECT_EQ(Placements::Get(), "level_start");
    (void)ads;
}

TEST_F(RemoteValuesTest, WithoutARemotePlacementItIsEmpty) {
    // The fetch succeeds but brings no placement, which gives empty text and not the invalid
    // marker that stands before a fetch.
    ServeRemote(R"({"inter_delay": "45"})");
    MakeManager(Units(false));
    ASSERT_TRUE(UntilFetched());
    EXPECT_EQ(Placements::Get(), "");
}

TEST_F(RemoteValuesTest, RemoteAdBreakTimingsSetTheCountdown) {
    ServeRemote(R"({"ads_break_seconds": "3", "break_count": "2.5"})");
    ASSERT_TRUE(UntilFetched());
    LoadingScreenPopup::Settings settings;
    settings.isSetLegacy = false;
    settings._timings._timeToShow._isRemote = true;  // the built-in key
    settings._timings._startingCount._isRemote = true;
    settings._timings._startingCount._keyRemote = "break_count";  // a key of its own
    LoadingScreenPopup* screen = LoadingScreenPopup::Build(settings);
    EXPECT_FLOAT_EQ(screen->timeAdsBreakCounting(), 3);
    // The count is a whole number, so the remote 2.5 gives 2.
    EXPECT_EQ(screen->_startingCount(), 2);

    AdsLoadingScreenTimings unknown;
    unknown._timeToShow = AdsLoadingScreenRemoteTiming("", 1.5f);
    unknown._timeToShow._isRemote = true;
    EXPECT_FLOAT_EQ(unknown.timeToShow(), 1.5f) << "no key at all: the authored value";
    // A key the server does not know also falls back to the authored 1.5.
    unknown._timeToShow._keyRemote = "not_on_the_server";
    EXPECT_FLOAT_EQ(unknown.timeToShow(), 1.5f);
}

TEST_F(RemoteValuesTest, ARemoteCountdownOutsideTheAuthoredRangeIsHeldToIt) {
    // 1e30 does not fit an int, so the value has to be held to the range before it becomes a
    // count; converting it first would be undefined.
    ServeRemote(R"({"huge": "1e30", "below": "-7", "edge": "99.4"})");
    ASSERT_TRUE(UntilFetched());
    AdsLoadingScreenTimings timings;
    timings._startingCount._isRemote = true;
    timings._timeToShow._isRemote = true;
    // Counts are held to 0 to 99 and seconds to 0 to 60. 99.4 therefore gives a count of 99 but 60
    // seconds, and -7 gives 0 for both. The first entry names the tuple type that the other two
    // are converted to.
    for (auto [key, count, seconds] :
         {std::tuple{"huge", 99, 60.0f}, {"below", 0, 0.0f}, {"edge", 99, 60.0f}}) {
        timings._startingCount._keyRemote = key;
        timings._timeToShow._keyRemote = key;
        EXPECT_EQ(timings.startingCount(), count) << key;
        EXPECT_FLOAT_EQ(timings.timeToShow(), seconds) << key << ": the ad break must not stay up for ever";
    }
}

}  // namespace
