// The manager's start-up frame by frame and the requests it serves, drops or defers.
#include "ads/AdsFixture.h"
#include "platform/storage/Prefs.h"

namespace {

// Checks how the ads manager starts up and how it treats requests made before, during and after
// that. The fixture creates the manager with its settings in place, and the tests step frames and
// compare the log, the readiness answers and the stored switch. Start-up runs in a fixed order,
// consent, network, then units, and requests depend on how far it has come: an early banner
// request is kept, while early full-screen requests are dropped.
class AdNetworksManagerTest : public AdsFixture {};

TEST_F(AdNetworksManagerTest, StartsUpConsentFirstThenTheNetworkThenTheUnits) {
    AdNetworksManager& ads = MakeManager(Units());
    EXPECT_FALSE(ads.IsInitialized);
    EXPECT_TRUE(log.Contains("### [ADS]: INIT   house-banner-main  True"));
    EXPECT_EQ(ads.GetInterstitial(""), nullptr) << "no unit is handed out before initialisation";
    // Before initialisation the count runs from game time 0; once the units are up it starts again
    // from zero, as the end of this test checks.
    EXPECT_FLOAT_EQ(ads.secondsAfterInit(), Time::GameTime());

    Frames(1);
    EXPECT_TRUE(log.Contains("### [ADS]: INIT set consent"));
    EXPECT_TRUE(AdsSdk::Get().HasUserConsent());
    Frames(1);
    // Consent came one frame earlier and the network starts one frame later, so this empty frame
    // pins the gap between the two steps.
    EXPECT_FALSE(log.Contains("### [ADS]: INIT max init sdk"));
    Frames(1);
    EXPECT_TRUE(log.Contains("### [ADS]: INIT max init sdk"));

    // One counter serves both loops: the first stops at 60 frames, the second when the total
    // reaches 120, so a start-up that hangs fails the test instead of blocking it.
    int frames = 0;
    while (!log.Contains("MaxSdk initialized! Consent: DoesNotApply Init AdUnits!") && frames++ < 60)
        Frames(1);
    const float readyAt = Time::RealTime();
    while (!ads.IsInitialized && frames++ < 120) Frames(1);
    // The units follow the network by 0.1 s of real time, give or take one frame.
    EXPECT_NEAR(Time::RealTime() - readyAt, 0.1f, 1.0f / 60 + 1e-3f);
    EXPECT_NE(ads.GetInterstitial(""), nullptr);
    EXPECT_EQ(ads.GetInterstitial("")->loadStatus(), LoadStatus::loading);
    EXPECT_NEAR(ads.secondsAfterInit(), 0, 1e-6f);
}

TEST_F(AdNetworksManagerTest, RequestsBeforeInitialisationAreDroppedExceptBanners) {
    AdNetworksManager& ads = MakeManager(Units());
    int answers = 0;
    ads.ShowInterstitial(std::function<void()>([&] { ++answers; }));
    EXPECT_TRUE(log.Contains("### [ADS]: Not initialized!"));
    ads.ShowRewardedVideo([&](bool) { ++answers; }, "", false, "", {});
    ads.ShowBanner("", "menu", true);
    EXPECT_TRUE(log.Contains("### [ADS]: Waiting for init"));
    EXPECT_FALSE(ads.IsRewardedVideoReady(""));

    for (int frame = 0; frame < 300 && !AllLoaded(); ++frame) Frames(1);
    ASSERT_TRUE(AllLoaded());
    // One more frame lets the waiting banner request go through now that the load is in.
    Frames(1);
    EXPECT_TRUE(log.Contains("### [ADS]: Show Banner after waitInit "));
    EXPECT_TRUE(ads.IsBannerShowing()) << "the deferred banner request shows it once it has loaded";
    EXPECT_EQ(answers, 0) << "dropped requests never answer";
    EXPECT_TRUE(ads.IsRewardedVideoReady(""));
}

TEST_F(AdNetworksManagerTest, StoredSwitchOffStopsInterstitialsButNotRewardedVideos) {
    AdNetworksManager& ads = ReadyManager();
    ads.DisableAds();
    // The fallback is 1, so reading 0 proves that the switch was really written to the store.
    EXPECT_EQ(Prefs::GetInt("TANDEM_ADS_ENABLED", 1), 0);
    EXPECT_FALSE(ads.AdsEnabled());
    ads.ShowInterstitial();
    EXPECT_TRUE(log.Contains("### [ADS]: NoAds"));
    EXPECT_FALSE(ads.IsShowingInterstitial());
    ads.ShowRewardedVideo([](bool) {}, "", false, "", {});
    EXPECT_TRUE(ads.IsShowingRewardedVideo());
    ads.SetAdsEnabled(true);
    // Ads are on again, so the refusal now comes from the rewarded video still on screen.
    ads.ShowInterstitial();
    EXPECT_TRUE(log.Contains("### [ADS]: Not showing interstitial! (Rewarded is showing now!)"));
}

TEST_F(AdNetworksManagerTest, ReadinessAnswersForTheNamedUnitAndTheBlockSwitchHidesEveryAd) {
    AdNetworksManager::Settings settings = Units();
    MaxAdsRewardedAdUnit extra;
    extra._name = "bonus";
    extra.identifier = "house-rewarded-bonus";
    extra.isNotReadyDebug = true;
    settings.settingsDefault._rewardedVideoUnits._adUnitsCustom.push_back(extra);
    AdNetworksManager& ads = MakeManager(std::move(settings));
    // ReadyManager would not do here: it waits until the units with an identifier report loaded,
    // and the "bonus" unit does not while its debug switch is set. The loop polls the two default
    // units instead.
    for (int frame = 0; frame < 300 && !(ads.IsRewardedVideoReady("") && ads.IsInterstitialLoaded(""));
         ++frame)
        Frames(1);
    ASSERT_TRUE(ads.IsRewardedVideoReady(""));
    EXPECT_FALSE(ads.IsRewardedVideoReady("bonus")) << "that unit reports loaded as loading";
    EXPECT_TRUE(ads.IsRewardedVideoReady("no such unit")) << "an unknown name is the default unit";

    ads.SetIsBlockLoading(true);
    EXPECT_FALSE(ads.IsRewardedVideoReady(""));
    EXPECT_FALSE(ads.IsInterstitialLoaded(""));
    // No frame passes before the next check, so the block hid the loaded ad without discarding it.
    ads.SetIsBlockLoading(false);
    EXPECT_TRUE(ads.IsInterstitialLoaded(""));
}

TEST_F(AdNetworksManagerTest, TheOverlayStaysOnWhenSetToStayAlways) {
    AdNetworksManager::Settings settings = Units();
    settings.isShowBannerOverlayAlways = true;
    AdNetworksManager& ads = ReadyManager(std::move(settings));
    EXPECT_TRUE(ads._showBannerOverlayNow());
    // Hiding the banner must leave the overlay flag up, because the setting outranks the banner's
    // own state.
    ads.HideBanner();
    EXPECT_TRUE(ads._showBannerOverlayNow());
    EXPECT_TRUE(log.Contains("_showBannerOverlayNow = True"));
}

}  // namespace
