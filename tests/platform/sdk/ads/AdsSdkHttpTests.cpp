// The network against a feed server on this machine: loads, failures by status and time, and the
// impressions and clicks reported back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <nlohmann/json.hpp>

#include "AdsSdkTestSupport.h"
#include "platform/device/Http.h"
#include "platform/sdk/ads/HouseFeed.h"
#include "platform/sdk/ads/HouseFeedSource.h"
#include "support/http/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using Reply = TestHttpServer::Reply;
using Strings = std::vector<std::string>;

// Runs the SDK with a real HTTP client against a local server. Http holds a plain pointer to the
// client shared by the process, so the constructor sets it and the destructor takes it back while
// the client still exists.
class AdsSdkHttpTest : public AdsSdkTest {
protected:
    AdsSdkHttpTest() {
        Http::SetClient(&client);
        // The creatives name their picture as "p.png", which is resolved against the feed's
        // address and so is asked for here, beside the feed. The addresses for impressions and
        // clicks are found the same way.
        server.Answer("/ads/p.png", Reply::Text(200, PngBytes(4, 4, 0x00ff00, 0x00ff00)));
        server.Answer("/ads/feed", Reply::Text(200, Feed({Creative("inter-a", "interstitial")})));
        server.Answer("/ads/impression", Reply::Text(204));
        server.Answer("/ads/click", Reply::Text(204));
        settings.sdkKey = "k3y-for-tests";
        // Short enough for the late and silent answers to run into it, and well inside the five
        // seconds that FramesUntilEvents waits.
        settings.fetchTimeoutSeconds = 0.5f;
        UseFeed(server.Url("/ads/feed"));
    }
    ~AdsSdkHttpTest() override { Http::SetClient(nullptr); }

    // Steps frames a millisecond of wall time apart until `count` events came or five seconds went by.
    void FramesUntilEvents(size_t count = 1) {
        // Wall time, not engine time, because the answers come from real sockets. Running out of
        // time is not reported here: the list of events stays short and the caller's comparison
        // fails.
        auto until = std::chrono::steady_clock::now() + 5s;
        while (events.size() < count && std::chrono::steady_clock::now() < until) {
            engine.Step();
            std::this_thread::sleep_for(1ms);
        }
    }

    void LoadInterstitial() {
        // Cleared first, so the list holds the outcome of this load alone.
        events.clear();
        sdk.LoadInterstitial("inter");
        FramesUntilEvents();
    }

    // Declared before the client and so destroyed after it: the server is still there while the
    // client winds down.
    TestHttpServer server;
    HttpClient client;
};

TEST_F(AdsSdkHttpTest, LoadsFromTheServerWithTheKeyAndReportsImpressionsAndClicks) {
    Initialize();
    LoadInterstitial();
    ASSERT_EQ(events, Strings{"interstitial loaded inter"});
    auto feedRequests = server.ReceivedAt("/ads/feed");
    ASSERT_EQ(feedRequests.size(), 1u);
    EXPECT_EQ(feedRequests[0].Header("X-Ads-Sdk-Key"), "k3y-for-tests");
    EXPECT_EQ(server.ReceivedAt("/ads/p.png").size(), 1u);

    sdk.ShowInterstitial("inter", "level_start");
    Frames(1);
    Tap(sdk.FullscreenAd()->creative);
    // The reports go out in the background, so the test waits for the server to have seen four
    // requests: the feed, the picture, the impression and the click.
    ASSERT_TRUE(server.WaitForRequests(4));
    auto impressions = server.ReceivedAt("/ads/impression");
    auto clicks = server.ReceivedAt("/ads/click");
    ASSERT_EQ(impressions.size(), 1u);
    ASSERT_EQ(clicks.size(), 1u);
    auto impression = nlohmann::json::parse(impressions[0].body);
    EXPECT_EQ(impression["event"], "impression");
    EXPECT_EQ(impression["creative"], "inter-a");
    EXPECT_EQ(impression["adUnit"], "inter");
    EXPECT_EQ(impression["format"], "interstitial");
    EXPECT_EQ(impression["placement"], "level_start");
    EXPECT_EQ(nlohmann::json::parse(clicks[0].body)["event"], "click");
    // The key is a secret of the game and must not be written to the log, though it was sent.
    EXPECT_FALSE(log.Contains("k3y-for-tests"));

    // The picture is kept: the next loads ask only for the feed, and loads at once share one fetch.
    Seconds(settings.closeButtonSeconds);
    Tap(sdk.FullscreenAd()->close);
    LoadInterstitial();
    // The server counts from the start of the test: a second feed request, but still the one
    // picture request.
    EXPECT_EQ(server.ReceivedAt("/ads/feed").size(), 2u);
    EXPECT_EQ(server.ReceivedAt("/ads/p.png").size(), 1u);
}

// The other server is on this machine as well, where the key may travel over plain http, so what
// withholds it is the difference between the servers and not the kind of connection.
TEST_F(AdsSdkHttpTest, OnlyTheAdsServerIsGivenTheKey) {
    TestHttpServer elsewhere;
    elsewhere.Answer("/p.png", Reply::Text(200, PngBytes(4, 4, 0x00ff00, 0x00ff00)));
    std::string creative = Creative("inter-a", "interstitial");
    // Seven characters are replaced, the name with its two quotes, by the full address on the
    // other server.
    creative.replace(creative.find("\"p.png\""), 7, "\"" + elsewhere.Url("/p.png") + "\"");
    server.Answer("/ads/feed", Reply::Text(200, Feed({creative})));
    Initialize();
    LoadInterstitial();
    ASSERT_EQ(events, Strings{"interstitial loaded inter"});
    ASSERT_EQ(elsewhere.ReceivedRequests().size(), 1u);
    EXPECT_EQ(elsewhere.ReceivedRequests()[0].Header("X-Ads-Sdk-Key"), "") << "a picture on another server";
    EXPECT_EQ(server.ReceivedAt("/ads/feed")[0].Header("X-Ads-Sdk-Key"), "k3y-for-tests");
}

// A server's feed shows the server's pictures: one naming a file on this machine is skipped, however real.
TEST_F(AdsSdkHttpTest, AServedFeedMayNotNameFilePictures) {
    std::string local = Creative("local", "interstitial");
    local.replace(local.find("\"p.png\""), 7, "\"file://" + (folder / "p.png").string() + "\"");
    // The refused creative stands first, so the load has to pass over it to reach the good one.
    server.Answer("/ads/feed", Reply::Text(200, Feed({local, Creative("inter-a", "interstitial")})));
    Initialize();
    LoadInterstitial();
    ASSERT_EQ(events, Strings{"interstitial loaded inter"});
    EXPECT_EQ(sdk.Units().at(0).creativeId, "inter-a");
    EXPECT_TRUE(log.Contains("creative \"local\" skipped: its picture file://")) << "warned";
}

// Host names compare without regard to case, and the host ends at a slash or a question mark. It
// must match whole, so a longer name that begins with the same text is another server. A file
// address has no server and does not even match itself.
TEST(HouseFeedSource, SameServerComparesSchemeHostAndPort) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    for (const Case& c :
         {Case{.a = "https://ads.invalid/feed", .b = "https://ADS.invalid/p.png", .same = true},
          Case{.a = "http://127.0.0.1:80/a", .b = "http://127.0.0.1:81/a", .same = false},
          Case{.a = "https://ads.invalid/feed", .b = "http://ads.invalid/feed", .same = false},
          Case{.a = "https://ads.invalid/feed", .b = "https://ads.invalid.evil.invalid/x", .same = false},
          Case{.a = "https://ads.invalid?x", .b = "https://ads.invalid/y", .same = true},
          Case{.a = "file:///a", .b = "file:///a", .same = false}})
        EXPECT_EQ(HouseFeedSource::SameServer(c.a, c.b), c.same) << c.a << " " << c.b;
}

// No picture is kept yet when both loads start, so the second has to join the first one's fetch or
// find its result.
TEST_F(AdsSdkHttpTest, LoadsAtOnceShareOnePictureFetch) {
    Initialize();
    sdk.LoadInterstitial("one");
    sdk.LoadInterstitial("two");
    FramesUntilEvents(2);
    std::sort(events.begin(), events.end());  // the server may answer the two feeds in either order
    EXPECT_EQ(events, (Strings{"interstitial loaded one", "interstitial loaded two"}));
    EXPECT_EQ(server.ReceivedAt("/ads/p.png").size(), 1u);
}

// All cases run on one initialized SDK, so a failure that left something behind would spoil the
// next load. The answer of two seconds is given up after half a second; if it still reported
// anything later, the following cases would see an extra event.
TEST_F(AdsSdkHttpTest, ServerFailuresAreLoadFailuresWithTheirCodes) {
    struct Case {
        const char* name;
        Reply reply;
        int code;
    };
    const Case cases[] = {
        {"error status", Reply::Text(503, "busy"), AdErrorCode::NETWORK_ERROR},
        {"no content", Reply::Text(204), AdErrorCode::NO_FILL},
        {"slow", Reply::Text(200, Feed({Creative("a", "interstitial")})).After(2s),
         AdErrorCode::NETWORK_TIMEOUT},
        {"silent", Reply::Silent(), AdErrorCode::NETWORK_TIMEOUT},
        {"closed", Reply::Closing(), AdErrorCode::NO_NETWORK},
        {"huge", Reply::Text(200, std::string(HouseFeed::MAX_BYTES + 1, ' ')), AdErrorCode::MALFORMED_FEED},
        {"garbage", Reply::Text(200, "<html>"), AdErrorCode::MALFORMED_FEED},
    };
    Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Answer("/ads/feed", c.reply);
        LoadInterstitial();
        EXPECT_EQ(events, Strings{"interstitial loadFailed inter " + std::to_string(c.code)});
    }
    // Nothing is waited for on the main thread: a slow server cost frames, not a stalled one.
    server.Answer("/ads/feed", Reply::Text(200, Feed({Creative("a", "interstitial")})));
    // After the whole row of failures, one good answer is enough to load again.
    LoadInterstitial();
    EXPECT_EQ(events, Strings{"interstitial loaded inter"});
}

TEST_F(AdsSdkHttpTest, AnUnreachableServerIsNoNetwork) {
    // Nothing normally listens on port 1, so the connection is refused rather than timed out.
    UseFeed("http://127.0.0.1:1/ads/feed");
    Initialize();
    LoadInterstitial();
    EXPECT_EQ(events, Strings{"interstitial loadFailed inter -1009"});
}

}  // namespace

namespace {

// Were the answer let through, it would write into the network that is gone: the sanitizer run sees that.
TEST(AdsSdkLifetime, AnAnswerThatOutlivesItsNetworkIsDropped) {
    // The server and the client live outside the inner block and outlast both engines, as the
    // request has to survive the engine that sent it.
    LogCapture log;
    TestHttpServer server;
    server.Answer("/feed", Reply::Text(200, Feed({Creative("a", "interstitial")})).After(100ms));
    HttpClient client;
    Http::SetClient(&client);
    {
        Engine first;
        AdsSdk& sdk = AdsSdk::Get();
        AdsSdkSettings settings;
        settings.feedUrl = server.Url("/feed");
        sdk.Configure(settings);
        sdk.InitializeSdk();
        // Gives the SDK some frames to finish starting before the load is asked for.
        first.StepFrames(20);
        sdk.LoadInterstitial("inter");
        // One frame sends the request. The block then ends, long before the 100 ms are over, and
        // takes the engine with the request's network along.
        first.Step();
    }
    // The answer comes while the next engine delivers answers; it must not reach the network that is gone.
    Engine second;
    // Without this system the second engine would deliver no answers, and the test would pass
    // without trying anything.
    second.System<HttpEvents>();
    auto until = std::chrono::steady_clock::now() + 1s;
    // Waits the full second with no early way out, since success here means that nothing happens.
    while (std::chrono::steady_clock::now() < until) {
        second.Step();
        std::this_thread::sleep_for(1ms);
    }
    // Shows that the request really ended while the second engine ran, instead of still waiting
    // for its answer.
    EXPECT_EQ(client.InFlight(), 0);
    Http::SetClient(nullptr);
}

}  // namespace
