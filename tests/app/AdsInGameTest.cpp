// The ads layer in the assembled game: the revive of a run through a real rewarded ad of the house-ads
// network, watched to its end by autoplay, and the interstitials that autoplay closes like a player.
#include <gtest/gtest.h>

#include <chrono>

#include "ads/AdNetworksManager.h"
#include "ads/AdsIntervals.h"
#include "app/Autoplay.h"
#include "app/GameScene.h"
#include "core/GameController.h"
#include "core/UIController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/engine/Clock.h"
#include "platform/framework/Audio.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/storage/GameSettings.h"
#include "platform/ui/Button.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/ShippedContent.h"

namespace {

using State = GameController::LevelState;

// Builds the whole game from the shipped content and lets autoplay drive it through a scripted
// pointer. Each test calls Play once, then uses Until to step frames up to the moment it wants to
// look at.
class AdsInGameTest : public EngineTest {
protected:
    AdsInGameTest() {
        Debug::SetStderrEnabled(false);
        Audio::SetBackend(&silence);
        scene.content = LoadGameContent(ShippedContentDir()).content;
        // Installed before any scene is built, so that the pointer can be handed to autoplay in
        // Play.
        pointer = &ScriptedPointer::Install();
    }
    ~AdsInGameTest() override {
        Device::WaitForAnswers();  // the stats sender's advertising identifier is answered from the store
        WallClock::Reset();
        // The backend is a member of this fixture, so the global pointer to it is dropped before
        // it is destroyed.
        Audio::SetBackend(nullptr);
        Debug::SetStderrEnabled(true);
    }

    Autoplay& Play(bool revive) {
        // The scene comes first: autoplay is given the screens that building it fills in.
        engine.LoadScene([&] { BuildGameScene(scene); });
        // A tap that lands on an ad then opens no page.
        AdsSdk::Get().SetLinkOpener([](std::string_view) {});
        return *GameObject::Create("Autoplay")
                    ->AddComponent<Autoplay>(pointer, scene.screens, 1, scene.content.hole.triggerRadius,
                                             revive);
    }

    template <class Done>
    bool Until(Done done, float seconds) {
        // Counts simulated time at 60 frames a second, so 2 seconds are at most 120 frames. The
        // condition is checked before each frame, so one that already holds costs none, and once
        // more after the last.
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }

    InMemorySettings settings;
    NullAudioBackend silence;
    GameScene scene;
    ScriptedPointer* pointer = nullptr;
};

TEST_F(AdsInGameTest, AnObstacleAndARevivedRunThroughTheRealRewardedAd) {
    Autoplay& bot = Play(true);
    AdNetworksManager* ads = AdNetworksManager::instance();
    ASSERT_NE(ads, nullptr);
    // Waits for the ad and for autoplay's first tap, so that the level is running when the
    // obstacle goes in.
    ASSERT_TRUE(Until([&] { return ads->IsRewardedVideoReady("") && !GameController::WaitingForTap(); }, 10));
    ASSERT_EQ(GameController::CurrentState(), State::First);

    // Reports the swallowed obstacle directly, so the test need not steer the hole into one.
    GameController::OnObstacleAbsorbed();
    ASSERT_TRUE(Until([&] { return scene.screens.controller->gameOverPanel->ActiveSelf(); }, 2));
    EXPECT_TRUE(scene.screens.continueButton->Interactable()) << "a rewarded ad is loaded";

    ASSERT_TRUE(Until([] { return AdsSdk::Get().FullscreenAd() != nullptr; }, 5))
        << "autoplay took the offer";
    EXPECT_EQ(AdsSdk::Get().FullscreenAd()->format, AdFormat::Rewarded);
    ASSERT_TRUE(Until([] { return AdsSdk::Get().FullscreenAd() == nullptr; }, 15)) << "watched and closed";
    // Leaves the game two frames to act on the closed ad before its state is read.
    Frames(2);
    GameController* game = GameController::instance.Get();
    EXPECT_TRUE(game->reviveUsed) << "the reward resumed the run";
    EXPECT_EQ(GameController::CurrentState(), State::First);
    EXPECT_TRUE(log.Contains("### [ADS]: rewarded main: !! InvokeAndClear  True"));

    // The revived run must also be playable to its end, not merely resumed.
    EXPECT_TRUE(Until([&] { return bot.Done(); }, 300)) << bot.Progress();
}

TEST_F(AdsInGameTest, WithoutTheReviveFlagAutoplayDeclinesAndTheLevelRestarts) {
    Play(false);
    AdNetworksManager* ads = AdNetworksManager::instance();
    // The ad is ready here as well, so the decline below comes from the flag and not from a
    // missing ad.
    ASSERT_TRUE(Until([&] { return ads->IsRewardedVideoReady("") && !GameController::WaitingForTap(); }, 10));
    GameController::OnObstacleAbsorbed();
    ASSERT_TRUE(Until([&] { return scene.screens.controller->gameOverPanel->ActiveSelf(); }, 2));
    // Waiting for a tap again is the sign that the level was restarted.
    ASSERT_TRUE(Until([] { return GameController::WaitingForTap(); }, 5));
    EXPECT_FALSE(GameController::instance->reviveUsed);
    EXPECT_FALSE(log.Contains("Show RewardedVideo..."));
}

TEST_F(AdsInGameTest, AutoplayClosesAnInterstitialWhenItsCloseButtonAppears) {
    // Pacing counts wall-clock time: here the engine's, so that 30 simulated seconds are 30 seconds.
    const WallClock::TimePoint start = WallClock::Now();
    WallClock::FollowFrames(start);
    // Cleared after the clock is switched and before the scene is built, so that the start of
    // pacing is taken from the simulated clock.
    AdsIntervals::isInitied = false;
    Play(false);
    AdNetworksManager* ads = AdNetworksManager::instance();
    ASSERT_TRUE(Until([&] { return ads->IsInterstitialLoaded(""); }, 10));
    // 1800 frames are the 30 seconds that the pacing asks for before the first interstitial.
    Frames(60 * 30);
    GameController::LoadFirstLevel();
    ASSERT_TRUE(Until([] { return AdsSdk::Get().FullscreenAd() != nullptr; }, 10)) << "after the ad break";
    EXPECT_EQ(AdsSdk::Get().FullscreenAd()->format, AdFormat::Interstitial);
    ASSERT_TRUE(Until([] { return AdsSdk::Get().FullscreenAd() == nullptr; }, 10));
    EXPECT_TRUE(Until(
        [] { return GameController::CurrentState() == State::First && !GameController::WaitingForTap(); }, 5))
        << "the tap that starts the level follows the ad";
}

TEST_F(AdsInGameTest, TheMediationDebuggerOpensWhenAuthoredAndAutoplayClosesIt) {
    // Set before Play, since the scene is built from this content.
    scene.content.ads.manager.isMaxDebugging = true;
    Autoplay& bot = Play(false);
    ASSERT_TRUE(Until([] { return AdsSdk::Get().DebuggerCloseButton() != nullptr; }, 10));
    EXPECT_TRUE(Until([] { return AdsSdk::Get().DebuggerCloseButton() == nullptr; }, 3));
    // With the debugger closed, the run must still reach its end.
    EXPECT_TRUE(Until([&] { return bot.Done(); }, 300)) << bot.Progress();
}

}  // namespace
