// The game scene with its services: consent, the social login on the start menu, and a completed level
// reported to a stats server and an analytics collector on the loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/GameScene.h"
#include "core/GameController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/device/Http.h"
#include "platform/device/OperatorSettings.h"
#include "platform/framework/Audio.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/sdk/analytics/AnalyticsClient.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Button.h"
#include "services/FirebaseLogger.h"
#include "services/GDPRConsent.h"
#include "services/NetworkStatsSender.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"
#include "support/http/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using State = GameController::LevelState;

// Each test builds the whole game scene inside one process and checks what its services keep, log
// or send. The constructor points process-wide hooks (audio backend, HTTP client, operator
// settings, consent answers, current analytics client) at members of the fixture, so it has to run
// before BuildGameScene. Requests then travel through the real HttpClient to one TestHttpServer,
// which plays both the stats server and the collector and keeps what it received for the
// assertions. The destructor takes the hooks back, since they would otherwise outlive the members
// they point to.
class ServicesSceneTest : public EngineTest {
protected:
    ServicesSceneTest() {
        Audio::SetBackend(&silence);
        scene.content = LoadGameContent(ShippedContentDir()).content;
        ScriptedPointer::Install();
        Http::SetClient(&client);
        server.Answer("/games/progress", TestHttpServer::Reply::Text(200, "ok"));
        OperatorSettings s;
        s.statsBaseAddress = server.Url("/games/");
        OperatorSettings::SetCurrent(s);
        // The first answer is for ads and the second for analytics: the first test reads back ads
        // refused and analytics granted.
        ConsentPlugin::SetRunAnswers(ConsentAnswers{false, true});
        server.Answer("/v1/logs", TestHttpServer::Reply::Text(200, "{}"));
        AnalyticsClient::Setup setup;
        setup.dataDir = dir.path;
        setup.collectorUrl = server.Url("");
        setup.appIdentifier = "com.sinkhole.game";
        setup.http = &client;
        analytics = std::make_unique<AnalyticsClient>(setup);
        AnalyticsClient::SetCurrent(analytics.get());
    }
    // This body runs before any member is destroyed, so the analytics client shuts down and
    // pending device answers are awaited while the server and HTTP client still exist. Only then
    // are the global pointers cleared.
    ~ServicesSceneTest() override {
        analytics->Shutdown(std::chrono::steady_clock::now());
        AnalyticsClient::SetCurrent(nullptr);
        Device::WaitForAnswers();
        ConsentPlugin::SetRunAnswers(std::nullopt);
        OperatorSettings::SetCurrent({});
        Http::SetClient(nullptr);
        Audio::SetBackend(nullptr);
    }

    // Gives up after 20 * 60 = 1200 frames. The state is checked before each frame, so a state
    // already reached costs none, and once more at the end, so one reached on the last frame still
    // counts.
    bool FramesUntil(State state) {
        for (int frame = 0; frame < 20 * 60 && GameController::CurrentState() != state; ++frame) Frames(1);
        return GameController::CurrentState() == state;
    }

    InMemorySettings settings;
    NullAudioBackend silence;
    GameScene scene;
    TempDir dir;
    TestHttpServer server;
    HttpClient client;
    // Built in the constructor body, because its setup needs the folder, the server's address and
    // the client. Declared last, it is destroyed first, before the client it points to.
    std::unique_ptr<AnalyticsClient> analytics;
};

TEST_F(ServicesSceneTest, ConsentIsAnsweredAndAnswersLastAndTheLoginWaitsOnTheMenu) {
    engine.LoadScene([&] { BuildGameScene(scene); });
    Frames(10);
    GDPRConsent* consent = GDPRConsent::instance();
    ASSERT_NE(consent, nullptr);
    EXPECT_TRUE(consent->_isConsentAnalytics());
    EXPECT_FALSE(consent->_isConsentAds());
    EXPECT_EQ(Prefs::GetInt("_isAnalyticsEnabledLastTime"), 1) << "the scene keeps the answer for next time";
    EXPECT_TRUE(EngineAnalytics::Enabled());
    ASSERT_NE(scene.screens.socialLoginButton, nullptr);
    EXPECT_TRUE(scene.screens.socialLoginButton->gameObject().ActiveInHierarchy());
}

TEST_F(ServicesSceneTest, ACompletedLevelReachesTheStatsServerAndTheAnalyticsCollector) {
    engine.LoadScene([&] { BuildGameScene(scene); });
    Frames(2);
    GameController::OnTapPerformed();
    // The amount is read once, before the loop, so the number of calls stays fixed even if the
    // controller's own count changes as items are absorbed.
    for (int i = GameController::FirstStageItemsAmount(); i > 0; --i) GameController::OnItemAbsorbed();
    ASSERT_TRUE(FramesUntil(State::Second));
    for (int i = GameController::SecondStageItemsAmount(); i > 0; --i) GameController::OnItemAbsorbed();
    // No frame runs in between: the last absorbed item must end the level within its own call.
    ASSERT_EQ(GameController::CurrentState(), State::GameNotActive);
    // The requests take real time, not frames, so each turn steps the engine and sleeps 1 ms. That
    // allows at least 5 seconds, and the loop ends as soon as both paths have been hit.
    for (int i = 0;
         i < 5000 && (server.ReceivedAt("/games/progress").empty() || server.ReceivedAt("/v1/logs").empty());
         ++i) {
        engine.Step();
        std::this_thread::sleep_for(1ms);
    }
    const auto reports = server.ReceivedAt("/games/progress");
    ASSERT_EQ(reports.size(), 1u);
    // Completing level 1 is reported as score 2, while the analytics event below carries
    // level_number 1.
    EXPECT_EQ(reports[0].target, "/games/progress?game_id=com.sinkhole.game&gaid=" +
                                     Prefs::GetString(Device::ADVERTISING_ID_KEY) +
                                     "&score=2&is_new_record=True");
    const auto uploads = server.ReceivedAt("/v1/logs");
    ASSERT_FALSE(uploads.empty());
    const std::string& body = uploads[0].body;
    const size_t event = body.find(R"({"stringValue":"level_complete"})");
    ASSERT_NE(event, std::string::npos) << body;
    // The event's own attributes, in order: the item identifier, the game, then the completed level.
    const size_t itemId = body.find(R"("key":"item_id")", event);
    const size_t gameId = body.find(R"("key":"game_id")", event);
    const size_t level = body.find(R"("key":"level_number","value":{"stringValue":"1"})", event);
    EXPECT_NE(level, std::string::npos) << body;
    // A key that is not found gives npos, the largest size_t, so these two comparisons also fail
    // when item_id or game_id is missing.
    EXPECT_LT(itemId, gameId);
    EXPECT_LT(gameId, level);
}

// What services.json says is what the scene's services hold, down to the identifier the plugin is asked with.
TEST_F(ServicesSceneTest, TheServicesTakeTheirSettingsFromTheContent) {
    const std::filesystem::path folder = dir.path / "content";
    std::filesystem::copy(ShippedContentDir(), folder, std::filesystem::copy_options::recursive);
    // The stream is a temporary, closed at the end of this statement, so the replaced file is
    // complete on disk before LoadGameContent reads it.
    std::ofstream(folder / "services.json") << R"({
        "consent": {"isLog": false, "publisherID": "pub-0000000000000077"},
        "analytics": {"isLog": false, "isDependencyResolve": false, "isIgnoreConsent": false},
        "stats": {"isLog": true, "cooldown": 2.5, "isIgnoreOnCooldown": true, "isIgnoreConsent": false}
    })";
    LoadedContent loaded = LoadGameContent(folder);
    ASSERT_EQ(loaded.error, "");
    // Replaces the shipped content loaded by the constructor, and must come before BuildGameScene.
    scene.content = loaded.content;
    engine.LoadScene([&] { BuildGameScene(scene); });
    Frames(10);
    const GDPRConsent::Settings& consent = GDPRConsent::instance()->settings;
    EXPECT_FALSE(consent.isLog);
    // This line is logged even with isLog false, which silences the message checked next.
    EXPECT_TRUE(log.Contains("GDPRConsent [static]: called for publisherId:pub-0000000000000077"));
    EXPECT_FALSE(log.Contains("GDPRConsent: Get consent!"));
    const FirebaseLogger::Settings& analytics = FirebaseLogger::instance()->settings;
    EXPECT_FALSE(analytics._isLog);
    EXPECT_FALSE(analytics.isDependencyResolve);
    EXPECT_FALSE(analytics.isIgnoreConsent);
    EXPECT_FALSE(log.Contains("Analytics [FirebaseLogger]"));
    const NetworkStatsSender::Settings& stats = NetworkStatsSender::instance()->settings;
    EXPECT_TRUE(stats._isLog);
    EXPECT_FLOAT_EQ(stats._cooldown, 2.5f);
    EXPECT_TRUE(stats._isIgnoreOnCooldown);
    EXPECT_FALSE(stats.isIgnoreConsent);
}

}  // namespace
