// The formats over the real network: the interstitial's close on the main thread, the rewarded result,
// units without an identifier of their own, banners, and the unit sets.
#include <string_view>
#include <vector>

#include "ads/AdsFixture.h"
#include "platform/render/Screen.h"
#include "platform/ui/RectTransform.h"

namespace {

// Takes real units through their whole course: a manager is stepped until its units have loaded, a
// test asks it for an ad, then presses the network's close button or raises a network event by
// hand, and checks statuses, counters and the caller's answer. Answers can arrive some frames
// after the press, so tests step a little before they look. The derived fixtures add a rewarded
// request that records each answer, a rewarded unit that has no identifier, or a second banner at
// the top. The last tests look at unit sets by themselves and at how events are matched to units.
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
    // Attached once the unit has loaded, so the list begins with the change to showing.
    unit.onStatusChanged += [&](LoadStatus s) { statuses.push_back(s); };
    ads.ShowInterstitial(std::function<void()>([&] {
        closedInFrame = Time::FrameCount();
        // A copy, because the list may go on growing after the callback; only what came before it
        // counts here.
        statusesBeforeCallback = statuses;
    }));
    ASSERT_TRUE(ads.IsShowingInterstitial());
    EXPECT_EQ(unit.counterShow(), 1);
    AdsSdk::Get().interstitial.onAdHidden += [&](std::string_view) { hiddenInFrame = Time::FrameCount(); };

    PressClose();
    // Zero stands for not called yet, so the loop stops at the callback or after five frames.
    for (int frame = 0; frame < 5 && closedInFrame == 0; ++frame) Frames(1);
    ASSERT_NE(hiddenInFrame, 0u);
    EXPECT_EQ(closedInFrame, hiddenInFrame + 1);
    // Back to none, then loading the next ad, both before the requester hears of the close.
    EXPECT_EQ(statusesBeforeCallback,
              (std::vector{LoadStatus::showing, LoadStatus::none, LoadStatus::loading}));
    EXPECT_TRUE(log.Contains("@@@ HIDDEN ADS AT "));
    // The fixture sets this flag to false at the start, so the show or its close has raised it.
    EXPECT_TRUE(IntervalsSettings::isShowedOnce());
}

TEST_F(AdUnitKindsTest, ARefusedInterstitialRunsNoCallback) {
    AdNetworksManager::Settings settings = Units();
    settings.settingsDefault._interstitialUnits._adUnit.intervals.intervals.delayFirst = 600;
    AdNetworksManager& ads = ReadyManager(std::move(settings));
    bool closed = false;
    ads.ShowInterstitial(std::function<void()>([&] { closed = true; }));
    // Gives a late callback or a late ad a full second to turn up before both are ruled out.
    Seconds(1);
    EXPECT_TRUE(log.Contains("Showing NOT ALLOWED BY INTERVALS"));
    EXPECT_EQ(AdsSdk::Get().FullscreenAd(), nullptr);
    EXPECT_FALSE(closed);
}

TEST_F(AdUnitKindsTest, ACustomUnitWithoutIdentifierIsPacedByItselfAndShownByTheDefault) {
    AdNetworksManager::Settings settings = Unpaced();
    // Its identifier stays empty, which is what sends the show to the default unit further down.
    MaxAdsInterstitialAdUnit custom;
    custom._name = "restart";
    custom.intervals.intervals.delayFirst = 600;
    settings.settingsDefault._interstitialUnits._adUnitsCustom.push_back(custom);
    AdNetworksManager& ads = ReadyManager(std::move(settings));

    ads.ShowInterstitial("restart");
    EXPECT_TRUE(log.Contains("Showing NOT ALLOWED BY INTERVALS")) << "the custom unit's pacing decides";
    // The settings were moved into the manager, so the change has to go to its copy and not to the
    // local one. The empty record replaces the delay of 600 that caused the refusal.
    ads.settings.settingsDefault._interstitialUnits._adUnitsCustom[0].intervals.intervals = {};
    // The intervals are built on first use; a fresh record builds them again from a delay of 0.
    bool closed = false;
    ads.ShowInterstitial(std::function<void()>([&] { closed = true; }), "restart");
    EXPECT_TRUE(log.Contains("(default_identifier) intervals is OK - show default ads"));
    ASSERT_NE(AdsSdk::Get().FullscreenAd(), nullptr);
    EXPECT_EQ(AdsSdk::Get().FullscreenAd()->adUnitId, INTERSTITIAL_ID);
    EXPECT_EQ(log.Count("###### SET ADS SHOWED"), 0u) << "the default unit's pacing is not marked at show";
    PressClose();
    // The callback runs a frame after the network hides the ad, so it needs a few steps.
    Frames(3);
    EXPECT_TRUE(closed);
    EXPECT_EQ(log.Count("###### SET ADS SHOWED"), 1u) << "the custom unit's, at the close";
}

class RewardedResultTest : public AdUnitKindsTest {
protected:
    RewardedResultTest() : ads(ReadyManager()), unit(*ads.GetRewardedVideo("")) {}

    // Asks for the default unit, not forced. An empty `onError` means that the caller has no error
    // callback, and a display failure then arrives as a false in `results`.
    void Request(std::function<void()> onError = {}) {
        ads.ShowRewardedVideo([this](bool rewarded) { results.push_back(rewarded); }, "", false, "",
                              std::move(onError));
    }

    // Must stay declared before `unit`: members are initialised in order of declaration, and
    // `unit` is fetched through `ads`.
    AdNetworksManager& ads;
    MaxAdsRewardedAdUnit& unit;
    // Collects every answer and not just the last, so a second answer to one request fails the
    // comparison.
    std::vector<bool> results;
};

TEST_F(RewardedResultTest, WatchedToTheEndTheRequesterGetsTrueOnce) {
    Request();
    ASSERT_NE(AdsSdk::Get().FullscreenAd(), nullptr);
    // Waits up to 600 frames, 10 s, for the reward. Closing before it is granted gives false, as
    // the next test shows.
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
    // Presses as soon as the close button is there, without waiting for the reward.
    PressClose();
    Frames(3);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(log.Contains("!! InvokeAndClear  False"));
}

TEST_F(RewardedResultTest, ADisplayFailureAnswersFalseOrCallsTheErrorCallbackInstead) {
    int errors = 0;
    for (bool withErrorCallback : {false, true}) {
        results.clear();
        // On the second pass the unit has just failed and must load again before it can show.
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
        // Lets the failed unit get on with its next load before the following pass waits for it.
        Seconds(5.5f);
    }
    EXPECT_TRUE(log.Contains("OnRewardedAdFailedToDisplayEvent code: -24"));
}

TEST_F(RewardedResultTest, ARewardForAnotherUnitGrantsNothing) {
    Request();
    ASSERT_NE(AdWithCloseButton(), nullptr);  // on screen, displayed
    // This identifier does not contain the unit's own, so the unit must not take the reward as its
    // own. The ad is then closed early, which leaves false as the answer.
    AdsSdk::Get().rewarded.onAdReceivedReward.Invoke("house-rewarded-other", AdReward{"coins", 1});
    PressClose();
    Frames(3);
    EXPECT_EQ(results, std::vector<bool>{false});
}

// A rewarded video is asked for when the player wants it: the request waits for the ad whatever the caller
// passes as forced.
TEST_F(RewardedResultTest, ARequestNotMarkedForcedStillWaitsForTheAd) {
    ads.SetIsBlockLoading(true);  // the loaded ad reads as still loading
    Request();
    Seconds(2);
    EXPECT_TRUE(results.empty()) << "no give-up answer";
    EXPECT_EQ(AdsSdk::Get().FullscreenAd(), nullptr);
    ads.SetIsBlockLoading(false);
    Frames(2);
    EXPECT_NE(AdsSdk::Get().FullscreenAd(), nullptr) << "shown once it reads as loaded";
}

TEST_F(AdUnitKindsTest, ARewardedLoadAsksTheNetworkTwiceAndAnInterstitialLoadOnce) {
    ReadyManager();
    // ReadyManager returns as soon as the units have loaded, which can be before the second
    // request goes out.
    Seconds(1.5f);  // past the helper's delay for the first loads
    // Gives 0 for an identifier that the network does not know, so a missing unit fails the count.
    auto loads = [](std::string_view id) {
        for (const AdUnitInfo& unit : AdsSdk::Get().Units())
            if (unit.adUnitId == id) return unit.loads;
        return 0;
    };
    EXPECT_EQ(loads(REWARDED_ID), 2) << "one at once, one after the delay";
    EXPECT_EQ(loads(INTERSTITIAL_ID), 1);
}

// A custom rewarded unit without an identifier of its own routes to the default unit.
class RewardedRouterTest : public AdUnitKindsTest {
protected:
    RewardedRouterTest() : ads(ReadyManager(WithRouter())) {}
    // Static, so the constructor can call it while `ads` is still being initialised.
    static AdNetworksManager::Settings WithRouter() {
        AdNetworksManager::Settings settings = Units();
        MaxAdsRewardedAdUnit revive;
        revive._name = "revive";
        // ReadyManager does not wait for this unit, because its wait skips units with an empty
        // identifier.
        settings.settingsDefault._rewardedVideoUnits._adUnitsCustom.push_back(revive);
        return settings;
    }

    AdNetworksManager& ads;
};

TEST_F(RewardedRouterTest, ItAnswersReadinessForTheDefaultUnit) {
    EXPECT_TRUE(ads.IsRewardedVideoReady("revive"));
    // Shown under the default unit's own name, so a change in the answer for "revive" can only
    // come through the default unit.
    ads.ShowRewardedVideo([](bool) {}, "", false, "", {});
    EXPECT_FALSE(ads.IsRewardedVideoReady("revive")) << "the default unit is showing its ad";
}

// With the ad-break screen too, which serves one unit at a time.
TEST_F(RewardedRouterTest, ItsCallerHearsTheDefaultUnitsResultOnce) {
    for (bool withScreen : {false, true}) {
        SCOPED_TRACE(withScreen ? "with the ad-break screen" : "without a screen");
        LoadingScreenPopup* screen = withScreen ? LoadingScreenPopup::Build({}) : nullptr;
        std::vector<bool> results;
        ads.ShowRewardedVideo([&](bool rewarded) { results.push_back(rewarded); }, "revive", false, "", {});
        const FullscreenAdOnScreen* ad = AdWithCloseButton();
        ASSERT_NE(ad, nullptr);
        EXPECT_EQ(ad->adUnitId, REWARDED_ID);
        // `ad` stays in use across these frames because nothing closes it here; it must not be
        // read after the press below.
        for (int frame = 0; frame < 600 && !ad->rewardGranted; ++frame) Frames(1);
        PressClose();
        Seconds(6);  // past the screen's give-up and any retry
        EXPECT_EQ(results, std::vector<bool>{true});
        if (screen != nullptr) DestroyImmediate(&screen->gameObject());
    }
}

// The default banner at the bottom and a custom one at the top.
class BannerTest : public AdsFixture {
protected:
    static constexpr const char* TOP_BANNER_ID = "house-banner-top";

    // The top banner has an identifier, so the wait covers both banners and ShowBoth can show them
    // without a further delay.
    BannerTest() : ads(ReadyManager(WithTopBanner())) {}
    static AdNetworksManager::Settings WithTopBanner() {
        AdNetworksManager::Settings settings = Units();
        MaxAdsBannerUnit top;
        top._name = "top";
        top.identifier = TOP_BANNER_ID;
        top.adPosition = BannerAdUnit::Position::Top;
        settings.settingsDefault._bannerUnits._adUnitsCustom.push_back(top);
        return settings;
    }
    void ShowBoth() {
        ads.ShowBanner("", "menu", false);
        ads.ShowBanner("top", "menu", false);
        Frames(2);
    }
    // Null when the network has no button for that identifier, which is how the tests below see
    // that a banner is hidden.
    static const RectTransform* OnScreen(std::string_view id) {
        const Button* banner = AdsSdk::Get().BannerButton(id);
        return banner != nullptr ? banner->gameObject().GetComponent<RectTransform>() : nullptr;
    }

    AdNetworksManager& ads;
};

TEST_F(BannerTest, EachBannerSitsAtItsOwnEdge) {
    ShowBoth();
    ASSERT_NE(OnScreen(BANNER_ID), nullptr);
    ASSERT_NE(OnScreen(TOP_BANNER_ID), nullptr);
    EXPECT_NEAR(OnScreen(BANNER_ID)->ScreenRect().y, 0, 1) << "at the bottom edge";
    // The y axis runs upwards from the bottom, so the top edge is y plus the height, within a
    // pixel.
    const Rect top = OnScreen(TOP_BANNER_ID)->ScreenRect();
    EXPECT_NEAR(top.y + top.height, Screen::Height(), 1) << "at the top edge";
}

TEST_F(BannerTest, HidingTheBannerHidesEveryBanner) {
    ShowBoth();
    // Without this the checks for hidden banners would also pass if none had ever come up.
    ASSERT_TRUE(ads.IsBannerShowing());
    ads.HideBanner();
    Frames(2);
    EXPECT_FALSE(ads.IsBannerShowing());
    EXPECT_EQ(OnScreen(BANNER_ID), nullptr);
    EXPECT_EQ(OnScreen(TOP_BANNER_ID), nullptr);
}

// A load request (a retry, say) re-creates a banner only when it has none or its load failed: a loaded or
// showing banner stays as it is.
TEST_F(BannerTest, ALoadOnlyReplacesABannerThatHasNoneOrFailed) {
    MaxAdsBannerUnit& banner = *ads.GetBanner("");
    // A repeated load would have moved the status to loading, so a status still at loaded shows
    // that the call did nothing.
    banner.Load();
    EXPECT_EQ(banner.loadStatus(), LoadStatus::loaded);
    ads.ShowBanner("", "menu", false);
    banner.Load();
    Frames(2);
    EXPECT_EQ(banner.loadStatus(), LoadStatus::showing);
    EXPECT_NE(OnScreen(BANNER_ID), nullptr);

    // The failure reaches the banner while it is showing and still moves it to failed, the status
    // from which Load starts again.
    AdsSdk::Get().banner.onAdLoadFailed.Invoke(BANNER_ID, AdErrorCode::NO_FILL);
    ASSERT_EQ(banner.loadStatus(), LoadStatus::failed);
    banner.Load();
    EXPECT_EQ(banner.loadStatus(), LoadStatus::loading) << "a failed banner is made again";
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
    // More than 60 s after the first request but only 20 s after the close. A clock still running
    // from the start would allow the next interstitial, so its refusal shows that the close
    // restarted it.
    Seconds(20);
    ads.ShowInterstitial();
    EXPECT_EQ(AdsSdk::Get().FullscreenAd(), nullptr) << "20 s after the close";
    EXPECT_TRUE(log.Contains("Showing NOT ALLOWED BY INTERVALS"));
    // Brings the time since the press to 30.5 s; the half second covers the frames between the
    // press and the recorded close.
    Seconds(10.5f);
    ads.ShowInterstitial();
    EXPECT_NE(AdsSdk::Get().FullscreenAd(), nullptr) << "30 s after the close";
}

INSTANTIATE_TEST_SUITE_P(BothFormats, PacingAfterACloseTest,
                         ::testing::Values(AdFormat::Interstitial, AdFormat::Rewarded),
                         [](const auto& format) {
                             // The returned name becomes part of the test's name, so it has to be
                             // unique and made of letters, digits or underscores.
                             return format.param == AdFormat::Rewarded ? "Rewarded" : "Interstitial";
                         });

TEST_F(AdUnitKindsTest, AnUnservableRewardedRequestAnswersFalse) {
    AdNetworksManager& ads = ReadyManager();
    // Set only after ReadyManager, whose wait ends when the units read as loaded; blocked, they
    // would read as loading.
    ads.SetIsBlockLoading(true);
    LoadingScreenPopup::Build({});
    std::vector<bool> results;
    ads.ShowRewardedVideo([&](bool rewarded) { results.push_back(rewarded); }, "", false, "", {});
    // Just past the 4 s give-up; the comparison also rules out a second answer.
    Seconds(4.1f);
    EXPECT_EQ(results, std::vector<bool>{false}) << "the ad-break screen gave up after 4 s";
}

TEST_F(AdUnitKindsTest, UnitSetsFindByNameAndPassTheDebugSwitchToEveryUnit) {
    AdsSettings settings = Units().settingsDefault;
    MaxAdsBannerUnit top;
    top._name = "top";
    settings._bannerUnits._adUnitsCustom.push_back(top);
    // Compared by address: the set must hand out its own units, not copies. The pointers hold as
    // long as nothing more is added to the vector.
    EXPECT_EQ(settings.bannerUnits().GetAdUnit("top"), &settings._bannerUnits._adUnitsCustom[0]);
    // A name that matches no custom unit gives the default one, not null.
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
    // Has to come before the longer identifier below, which leaves the unit failed.
    AdsSdk::Get().rewarded.onAdLoadFailed.Invoke("house-rewarded-other", AdErrorCode::NO_FILL);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::loaded);
    // The unit's identifier followed by a suffix still contains it, so the unit takes the event as
    // its own.
    AdsSdk::Get().rewarded.onAdLoadFailed.Invoke(std::string(REWARDED_ID) + "-longer", AdErrorCode::NO_FILL);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::failed) << "a substring match";
    // Clicks are not matched by identifier at all, so even this one is counted.
    AdsSdk::Get().rewarded.onAdClicked.Invoke("anything");
    EXPECT_EQ(unit.counterClick(), 1) << "every rewarded unit counts every click";
}

}  // namespace
