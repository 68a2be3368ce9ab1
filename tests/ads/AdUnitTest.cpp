// The unit's load state machine, its retries, the show decision with its wait for a load, and the counters.
#include <vector>

#include "ads/AdUnitKinds.h"
#include "ads/AdsFixture.h"
#include "platform/device/Device.h"
#include "platform/storage/Prefs.h"

namespace {

// Takes single units through loading, showing, failing and closing without a network behind them.
// The probes count shows and give-ups, and the tests report loads and failures by hand, so a
// status change comes either from the unit itself or from a call in the test. Initialising starts
// a load at once, which is why tests that need another state set it afterwards. Waits are timed on
// two clocks, and tests freeze the game clock to tell them apart.
class AdUnitTest : public AdsFixture {
protected:
    // Automatic initialisation is off, so the manager only serves as the caller that the probes
    // are initialised with.
    AdUnitTest() : caller(MakeManager(Units(false))) {}

    ProbeUnit& Initialised(ProbeUnit& unit) {
        unit.Initialize(true, &caller);
        return unit;
    }

    AdNetworksManager& caller;
};

class ProbeBanner : public BannerAdUnit {
public:
    ProbeBanner() {
        _unitName = "banner";
        _name = "b";
        identifier = "probe-banner";
    }
    // Replaces only the give-up reaction; showing and hiding stay those of BannerAdUnit.
    void _AdsNotShowedHandler() override { ++notShowed; }
    int notShowed = 0;
};

TEST_F(AdUnitTest, StatusChangesRaiseOneEventEachAndShowsAreCountedAndStored) {
    ProbeUnit unit;
    std::vector<LoadStatus> seen;
    unit.onStatusChanged += [&](LoadStatus s) { seen.push_back(s); };
    // The key is built from the unit name "probe", the name "p" and the counter's name, so two
    // units that share both names would share their stored counts.
    EXPECT_EQ(unit.GetAdUnitPrefsIdentifier("show"), "c_probe_p_show");

    Initialised(unit);  // loads at once
    // The unit is already loading, so this raises no event; the repeated showing below raises none
    // either and is not counted twice.
    unit.SetLoadStatus(LoadStatus::loading);
    unit.OnLoaded();
    unit.SetLoadStatus(LoadStatus::showing);
    unit.SetLoadStatus(LoadStatus::showing);
    EXPECT_EQ(seen, (std::vector{LoadStatus::loading, LoadStatus::loaded, LoadStatus::showing}));
    EXPECT_EQ(unit.counterShow(), 1);
    EXPECT_EQ(Prefs::GetInt("c_probe_p_show"), 1);
    EXPECT_TRUE(log.Contains("### [ADS]: probe p: Status changed: loaded"));
    EXPECT_TRUE(log.Contains("### [ADS]: probe p: show++  1"));

    unit.CountersReset(true);
    EXPECT_EQ(unit.counterShowTotal(), 1) << "the ad on screen stays counted";
    unit.CountersReset(false);
    EXPECT_EQ(unit.counterShow(), 1);
    // Runs the base class's reaction to a close, which goes straight on to the next load.
    unit.Close();
    EXPECT_EQ(unit.loadStatus(), LoadStatus::loading) << "a close loads the next ad";
}

TEST_F(AdUnitTest, AnUninitialisedUnitLogsWhateverTheSwitchSays) {
    caller.settings._isLog = false;
    // An empty identifier stops initialisation, so the unit stays uninitialised and still logs
    // although the switch is off.
    ProbeUnit unit(AdUnitType::interstitial, "");
    unit.Initialize(true, &caller);
    EXPECT_TRUE(log.Contains("### [ADS]: [NOT-INTIED] probe p: No identifier on init. Skipping."));
    EXPECT_FALSE(unit.isInitialized());
    ProbeUnit quiet;
    Initialised(quiet);
    EXPECT_FALSE(log.Contains("AdUnit Initialized")) << "the manager's switch silences initialised units";
}

TEST_F(AdUnitTest, ANonForcedShowOfAnUnloadedUnitLoadsAndGivesUpAtOnce) {
    ProbeUnit unit;
    unit.Initialize(true, &caller);
    // Initialize has started a load, so the status is put back to none to reach the case of a unit
    // neither loaded nor loading.
    unit.SetLoadStatus(LoadStatus::none);
    unit.Show(false);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::loading);
    EXPECT_EQ(unit.notShowed, 1);
    EXPECT_TRUE(log.Contains("Trying to show but not loaded and non loading - Load."));
}

TEST_F(AdUnitTest, AForcedShowWaitsForTheLoadAndShowsThen) {
    ProbeUnit unit;
    Initialised(unit);
    unit.Show(true);
    EXPECT_TRUE(unit.isWaitForShowing());
    unit.Show(true);
    // Neither repeat starts a second wait, and the unforced one does not call the give-up handler
    // while the first wait goes on.
    unit.Show(false);
    EXPECT_EQ(log.Count("Show skip, cuz unit already waiting for showing!"), 2u);
    EXPECT_EQ(unit.notShowed, 0);

    // A third of the 90 s limit, so the wait is still open when the load arrives.
    Seconds(30);
    EXPECT_EQ(unit.shows, 0);
    unit.OnLoaded();
    Frames(1);
    EXPECT_EQ(unit.shows, 1);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::showing);
    EXPECT_FALSE(unit.isWaitForShowing());
}

TEST_F(AdUnitTest, ABannerHideVoidsTheDeferredShow) {
    ProbeBanner banner;
    banner.Initialize(true, &caller);
    int shows = 0;
    banner.OnShowed += [&] { ++shows; };
    banner.Show(true);
    Seconds(1);
    banner.Hide();
    // The load arrives after the hide: the banner becomes loaded but must stay off screen.
    banner.OnLoaded();
    Frames(2);
    EXPECT_EQ(shows, 0);
    EXPECT_EQ(banner.loadStatus(), LoadStatus::loaded);
    EXPECT_TRUE(log.Contains("Show dismissed!"));
}

TEST_F(AdUnitTest, TheForcedWaitGivesUpAfter90SecondsOfGameTime) {
    ProbeUnit unit;
    Initialised(unit);
    // With this switch on, OnLoaded leaves the unit at loading, so the wait below can end by its
    // time limit alone.
    unit.isNotReadyDebug = true;
    unit.OnLoaded();
    EXPECT_EQ(unit.loadStatus(), LoadStatus::loading) << "the debug switch hides a loaded ad";
    EXPECT_FALSE(unit.IsLoaded());
    EXPECT_FALSE(unit.isCanLoad());
    EXPECT_TRUE(log.Contains("Already loading"));

    unit.Show(true);
    Time::SetTimeScale(0);
    Seconds(120);
    EXPECT_TRUE(unit.isWaitForShowing()) << "a frozen game clock holds the wait";
    Time::SetTimeScale(1);
    // 89 s of running game time, then 2 more: the limit falls between 89 and 91 s, and the 120
    // frozen seconds add nothing.
    Seconds(89);
    EXPECT_TRUE(unit.isWaitForShowing());
    Seconds(2);
    EXPECT_FALSE(unit.isWaitForShowing());
    EXPECT_TRUE(log.Contains("Wait FAIL ("));
    EXPECT_EQ(unit.shows, 0);
    EXPECT_EQ(unit.notShowed, 0) << "the requester is not told";
}

TEST_F(AdUnitTest, ForcedShowsWithoutNetworkOrIdentifierDoNotWait) {
    ProbeUnit unit(AdUnitType::rewarded_video, "");
    unit.Initialize(true, &caller);
    unit.Show(true);
    EXPECT_TRUE(log.Contains("No identifier. Skip."));
    EXPECT_FALSE(unit.isWaitForShowing());
}

TEST_F(AdUnitTest, DisabledAdsStopInterstitialsOnly) {
    // Stored before the units are initialised, because the switch is already checked when the
    // first load is due.
    Prefs::SetInt("TANDEM_ADS_ENABLED", 0);
    ProbeUnit interstitial;
    Initialised(interstitial);
    EXPECT_EQ(interstitial.loadStatus(), LoadStatus::none);
    EXPECT_TRUE(log.Contains("Not load! Ads disabled!"));
    // Reported as loaded by hand, so the show is refused because of the switch and not for want of
    // an ad.
    interstitial.OnLoaded();
    interstitial.Show(false);
    EXPECT_TRUE(log.Contains("Ads is disabled!"));
    EXPECT_EQ(interstitial.shows, 0);

    for (AdUnitType type : {AdUnitType::banner, AdUnitType::rewarded_video}) {
        ProbeUnit unit(type);
        Initialised(unit);
        EXPECT_EQ(unit.loadStatus(), LoadStatus::loading) << ToString(type);
        unit.OnLoaded();
        unit.Show(false);
        EXPECT_EQ(unit.shows, 1) << ToString(type);
    }
}

TEST_F(AdUnitTest, FailuresRetryAfterFiveSecondsOfRealTime) {
    ProbeUnit unit;
    Initialised(unit);
    unit.OnLoadingFailed();
    EXPECT_EQ(unit.loadStatus(), LoadStatus::failed);
    // Game time stands still from here to the end, so both retries can be due only by real time:
    // 4.9 s is too early and 5.1 s is enough.
    Time::SetTimeScale(0);
    Seconds(4.9f);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::failed);
    Seconds(0.2f);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::loading) << "the retry runs on real time";

    unit.OnLoaded();
    unit.Show(false);
    // A failed show takes the same way back as a failed load: failed first, then a new load after
    // 5 s.
    unit.OnShowFailed();
    EXPECT_EQ(unit.loadStatus(), LoadStatus::failed);
    EXPECT_TRUE(log.Contains("####### HIDE ON FAILED"));
    Seconds(5.1f);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::loading);
}

TEST_F(AdUnitTest, OfflineAFailedLoadWaitsForTheNetworkAndAForcedShowGivesUpAtOnce) {
    ProbeUnit unit;
    Initialised(unit);
    Device::SetOffline(true);
    unit.Show(true);
    EXPECT_EQ(unit.notShowed, 1) << "no waiting without a network";
    EXPECT_FALSE(unit.isWaitForShowing());

    unit.OnLoadingFailed();
    EXPECT_TRUE(log.Contains("NO INTERNET - waiting"));
    Seconds(22.5f);  // tested every 5 s: the next test is 2.5 s away
    EXPECT_EQ(unit.loadStatus(), LoadStatus::failed);
    // Back online between two tests, at 22.5 s. The next 2.3 s lead to 24.8 s, just short of the
    // test at 25 s.
    Device::SetOffline(false);
    Seconds(2.3f);
    Time::SetTimeScale(0);
    // Ten frozen seconds do not bring the test nearer; the half second after them reaches 25.3 s
    // and the load starts.
    Seconds(10);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::failed) << "the network is tested on game time";
    Time::SetTimeScale(1);
    Seconds(0.5f);
    EXPECT_EQ(unit.loadStatus(), LoadStatus::loading);

    int ran = 0;
    // No frame is stepped before the check, so the action has to run inside this call.
    caller.helper().WaitInternetConnection([&] { ++ran; });
    EXPECT_EQ(ran, 1) << "with the network up, in the same frame";
}

}  // namespace
