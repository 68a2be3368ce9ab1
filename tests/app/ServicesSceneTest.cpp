// The game scene with its services: consent, the social login on the start menu, and a completed level
// reported to a stats server on the loopback address.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/GameScene.h"
#include "core/GameController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/device/Http.h"
#include "platform/device/OperatorSettings.h"
#include "platform/framework/Audio.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Button.h"
#include "services/GDPRConsent.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/ShippedContent.h"
#include "support/http/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using State = GameController::LevelState;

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
        ConsentPlugin::SetRunAnswers(ConsentAnswers{false, true});
    }
    ~ServicesSceneTest() override {
        Device::WaitForAnswers();
        ConsentPlugin::SetRunAnswers(std::nullopt);
        OperatorSettings::SetCurrent({});
        Http::SetClient(nullptr);
        Audio::SetBackend(nullptr);
    }

    bool FramesUntil(State state) {
        for (int frame = 0; frame < 20 * 60 && GameController::CurrentState() != state; ++frame) Frames(1);
        return GameController::CurrentState() == state;
    }

    InMemorySettings settings;
    NullAudioBackend silence;
    GameScene scene;
    TestHttpServer server;
    HttpClient client;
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

TEST_F(ServicesSceneTest, ACompletedLevelReportsTheNextLevelToTheStatsServer) {
    engine.LoadScene([&] { BuildGameScene(scene); });
    Frames(2);
    GameController::OnTapPerformed();
    for (int i = GameController::FirstStageItemsAmount(); i > 0; --i) GameController::OnItemAbsorbed();
    ASSERT_TRUE(FramesUntil(State::Second));
    for (int i = GameController::SecondStageItemsAmount(); i > 0; --i) GameController::OnItemAbsorbed();
    ASSERT_EQ(GameController::CurrentState(), State::GameNotActive);
    for (int i = 0; i < 5000 && server.ReceivedCount() == 0; ++i) {
        engine.Step();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(server.ReceivedCount(), 1u);
    EXPECT_EQ(server.ReceivedRequests()[0].target, "/games/progress?game_id=com.sinkhole.game&gaid=" +
                                                       Prefs::GetString(Device::ADVERTISING_ID_KEY) +
                                                       "&score=2&is_new_record=True");
}

}  // namespace
