// The formats over the real network: the interstitial's close on the main thread, the rewarded result,
// units without an identifier of their own, and the unit sets.
#include <vector>

#include "ads/AdsFixture.h"

namespace {

class AdUnitKindsTest : public AdsFixture {
protected:
    // No pacing delay, so that interstitials may show at once.
    static AdNetworksManager::Settings Unpaced() {
        AdNetworksManager::Settings s = Units();
        s.settingsDefault._interstitialUnits._adUnit.intervals.intervals.delayFirst = 0;
        return s;
    }
};

TEST_F(AdUnitKindsTest, TheInterstitialClosedCallbackRunsInTheNextDrainAfterTheUnitWentBackToNone) {
    AdNetworksManager& ads = ReadyManager(Unpaced());
    MaxAdsInterstitialAdUnit& unit = *ads.GetInterstitial("");
    std::uint64_t hiddenInFrame = 0, closedInFrame = 0;
    std::vector<LoadStatus> statusesBeforeCallback;
    std::vector<LoadStatus> statuses;
    unit.onStatusChanged += [&](LoadStatus s) { statuses.push_back(s); };
    ads.ShowInterstitial(std::function<void()>([&] {
        closedInFrame = Time::FrameCount();
        statusesBeforeCallback = statuses;
    }));
    ASSERT_TRUE(ads.IsShowingInterstitial());
    EXPECT_EQ(unit.counterShow(), 1);
    AdsSdk::Get().interstitial.onAdHidden += [&](std::string_view) { hiddenInFrame = Time::FrameCount(); };

    PressClose();
    for (int frame = 0; frame < 5 && closedInFrame == 0; ++frame) Frames(1);
    ASSERT_NE(hiddenInFrame, 0u);
    EXPECT_EQ(closedInFrame, hiddenInFrame + 1);
    // Back to none, then loading the next ad, both before the requester hears of the close.
    EXPECT_EQ(statusesBeforeCallback,
              (std::vector{LoadStatus::showing, LoadStatus::none, LoadStatus::loading}));
    EXPECT_TRUE(log.Contains("@@@ HIDDEN ADS AT "));
    EXPECT_TRUE(IntervalsSettings::isShowedOnce());
}

TEST_F(AdUnitKindsTest, ARefusedInterstitialRunsNoCallback) {
    AdNetworksManager::Settings settings = Units();
    settings.settingsDefault._interstitialUnits._adUnit.intervals.intervals.delayFirst = 600;
    AdNetworksManager& ads = ReadyManager(std::move(settings));
    bool closed = false;
    ads.ShowInterstitial(std::function<void()>([&] { closed = true; }));
    Seconds(1);
    EXPECT_TRUE(log.Contains("Showing NOT ALLOWED BY INTERVALS"));
    EXPECT_EQ(AdsSdk::Get().FullscreenAd(), nullptr);
    EXPECT_FALSE(closed);
}

TEST_F(AdUnitKindsTest, ACustomUnitWithoutIdentifierIsPacedByItselfAndShownByTheDefault) {
    AdNetworksManager::Settings settings = Unpaced();
    MaxAdsInterstitialAdUnit custom;
    custom._name = "restart";
    custom.intervals.intervals.delayFirst = 600;
    settings.settingsDefault._interstitialUnits._adUnitsCustom.push_back(custom);
    AdNetworksManager& ads = ReadyManager(std::move(settings));

    ads.ShowInterstitial("restart");
    EXPECT_TRUE(log.Contains("Showing NOT ALLOWED BY INTERVALS")) << "the custom unit's pacing decides";
    ads.settings.settingsDefault._interstitialUnits._adUnitsCustom[0].intervals.intervals = {};
    // The intervals are built on first use; a fresh record builds them again from a delay of 0.
    bool closed = false;
    ads.ShowInterstitial(std::function<void()>([&] { closed = true; }), "restart");
    EXPECT_TRUE(log.Contains("(default_identifier) intervals is OK - show default ads"));
    ASSERT_NE(AdsSdk::Get().FullscreenAd(), nullptr);
    EXPECT_EQ(AdsSdk::Get().FullscreenAd()->adUnitId, INTERSTITIAL_ID);
    EXPECT_EQ(log.Count("###### SET ADS SHOWED"), 0u) << "the default unit's pacing is not marked at show";
    PressClose();
    Frames(3);
    EXPECT_TRUE(closed);
    EXPECT_EQ(log.Count("###### SET ADS SHOWED"), 1u) << "the custom unit's, at the close";
}

class RewardedResultTest : public AdUnitKindsTest {
protected:
    RewardedResultTest() : ads(ReadyManager()), unit(*ads.GetRewardedVideo("")) {}

    void Request(std::function<void()> onError = {}) {
        ads.ShowRewardedVideo([this](bool rewarded) { results.push_back(rewarded); }, "", false, "",
                              std::move(onError));
    }

    AdNetworksManager& ads;
    MaxAdsRewardedAdUnit& unit;
    std::vector<bool> results;
};

TEST_F(RewardedResultTest, WatchedToTheEndTheRequesterGetsTrueOnce) {
    Request();
    ASSERT_NE(AdsSdk::Get().FullscreenAd(), nullptr);
    for (int frame = 0; frame < 600 && !AdsSdk::Get().FullscreenAd()->rewardGranted; ++frame) Frames(1);
    PressClose();
    Frames(3);
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(unit.counterReward(), 1);
    EXPECT_EQ(unit.counterRewardTotal(), 1);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::loading) << "the next ad is on its way";
}

TEST_F(RewardedResultTest, ClosedEarlyTheRequesterGetsFalseOnce) {
    Request();
    PressClose();
    Frames(3);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(log.Contains("!! InvokeAndClear  False"));
}

TEST_F(RewardedResultTest, ADisplayFailureAnswersFalseOrCallsTheErrorCallbackInstead) {
    int errors = 0;
    for (bool withErrorCallback : {false, true}) {
        results.clear();
        for (int frame = 0; frame < 600 && !unit.IsLoaded(); ++frame) Frames(1);
        ASSERT_TRUE(unit.IsLoaded());
        Request(withErrorCallback ? std::function<void()>([&] { ++errors; }) : std::function<void()>());
        AdsSdk::Get().rewarded.onAdDisplayFailed.Invoke(REWARDED_ID, AdErrorCode::AD_NOT_READY);
        EXPECT_EQ(results, withErrorCallback ? std::vector<bool>{} : std::vector<bool>{false});
        EXPECT_EQ(errors, withErrorCallback ? 1 : 0);
        EXPECT_EQ(unit.loadStatus(), LoadStatus::failed);
        PressClose();  // the network's own ad, still on screen
        Frames(3);
        EXPECT_EQ(results.size(), withErrorCallback ? 0u : 1u) << "the close after a failure answers nobody";
        Seconds(5.5f);
    }
    EXPECT_TRUE(log.Contains("OnRewardedAdFailedToDisplayEvent code: -24"));
}

// The close of a real full-screen ad, of either format, starts the time between interstitials again.
class PacingAfterACloseTest : public AdUnitKindsTest, public ::testing::WithParamInterface<AdFormat> {};

TEST_P(PacingAfterACloseTest, TheNextInterstitialWaitsTheDelayFromTheClose) {
    // The first interstitial waits the delay between interstitials too, so that a rewarded close counts.
    AdNetworksManager::Settings settings = Units();
    settings.settingsDefault._interstitialUnits._adUnit.intervals.intervals.delayBetweenAds = 30;
    AdNetworksManager& ads = ReadyManager(std::move(settings));
    ads.ShowInterstitial();  // refused, as at the first level's start; it starts the pacing clock
    Seconds(40);             // past the delay counted from the start
    if (GetParam() == AdFormat::Rewarded) {
        ads.ShowRewardedVideo([](bool) {}, "", false, "", {});
        ASSERT_NE(AdsSdk::Get().FullscreenAd(), nullptr);
        for (int frame = 0; frame < 600 && !AdsSdk::Get().FullscreenAd()->rewardGranted; ++frame) Frames(1);
    } else {
        ads.ShowInterstitial();
    }
    PressClose();
    Seconds(20);
    ads.ShowInterstitial();
    EXPECT_EQ(AdsSdk::Get().FullscreenAd(), nullptr) << "20 s after the close";
    EXPECT_TRUE(log.Contains("Showing NOT ALLOWED BY INTERVALS"));
    Seconds(10.5f);
    ads.ShowInterstitial();
    EXPECT_NE(AdsSdk::Get().FullscreenAd(), nullptr) << "30 s after the close";
}

INSTANTIATE_TEST_SUITE_P(BothFormats, PacingAfterACloseTest,
                         ::testing::Values(AdFormat::Interstitial, AdFormat::Rewarded),
                         [](const auto& format) {
                             return format.param == AdFormat::Rewarded ? "Rewarded" : "Interstitial";
                         });

TEST_F(AdUnitKindsTest, AnUnservableRewardedRequestAnswersFalse) {
    AdNetworksManager& ads = ReadyManager();
    ads.SetIsBlockLoading(true);
    LoadingScreenPopup::Build({});
    std::vector<bool> results;
    ads.ShowRewardedVideo([&](bool rewarded) { results.push_back(rewarded); }, "", false, "", {});
    Seconds(4.1f);
    EXPECT_EQ(results, std::vector<bool>{false}) << "the ad-break screen gave up after 4 s";
}

TEST_F(AdUnitKindsTest, UnitSetsFindByNameAndPassTheDebugSwitchToEveryUnit) {
    AdsSettings settings = Units().settingsDefault;
    MaxAdsBannerUnit top;
    top._name = "top";
    settings._bannerUnits._adUnitsCustom.push_back(top);
    EXPECT_EQ(settings.bannerUnits().GetAdUnit("top"), &settings._bannerUnits._adUnitsCustom[0]);
    EXPECT_EQ(settings.bannerUnits().GetAdUnit("Top"), &settings._bannerUnits._adUnit) << "case-sensitive";
    EXPECT_EQ(settings.bannerUnits().GetAdUnit(""), &settings._bannerUnits._adUnit);

    settings.SetIsNotReadyDebug(true);
    EXPECT_TRUE(settings._bannerUnits._adUnitsCustom[0].isNotReadyDebug);
    EXPECT_TRUE(settings._interstitialUnits._adUnit.isNotReadyDebug);
    EXPECT_TRUE(settings._rewardedVideoUnits._adUnit.isNotReadyDebug);
}

TEST_F(AdUnitKindsTest, EventsOfOtherUnitsAreIgnoredUnlessTheIdentifierContainsTheUnits) {
    AdNetworksManager& ads = ReadyManager();
    MaxAdsRewardedAdUnit& unit = *ads.GetRewardedVideo("");
    AdsSdk::Get().rewarded.onAdLoadFailed.Invoke("house-rewarded-other", AdErrorCode::NO_FILL);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::loaded);
    AdsSdk::Get().rewarded.onAdLoadFailed.Invoke(std::string(REWARDED_ID) + "-longer", AdErrorCode::NO_FILL);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::failed) << "a substring match";
    AdsSdk::Get().rewarded.onAdClicked.Invoke("anything");
    EXPECT_EQ(unit.counterClick(), 1) << "every rewarded unit counts every click";
}

}  // namespace
