// The ad-break screen's countdown, its wait for the ad and its safety timeout, and the banner strip.
#include <functional>
#include <string>
#include <vector>

#include "ads/AdsFixture.h"
#include "ads/BannerOverlay.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEventSystem.h"

namespace {

// Steps the ad-break screen frame by frame and checks what it displays, when it runs its show or
// failure action and when it gives up. The fixture pairs a manager built with autoInitialize off
// with a probe unit, so a test picks the moment the ad counts as loaded by calling Initialize and
// OnLoaded, and the callbacks given to Show only count. The owner tests use a ready manager with
// its real units instead, and build and destroy their own screen. The banner tests find the
// strip's objects by name once a manager has loaded.
class AdBreakTest : public AdsFixture {
protected:
    AdBreakTest() : ads(MakeManager(Units(false))) {}
    // The screen outlives scene loads and listens to `unit`, which goes before the engine's objects do.
    ~AdBreakTest() override {
        // A destructor's body runs before the members are destroyed, so `unit` is still alive
        // while the screen goes. The check is needed because instance() returns null in a frame in
        // which the screen was already destroyed; otherwise it finds or creates one.
        if (LoadingScreenPopup* screen = LoadingScreenPopup::instance())
            DestroyImmediate(&screen->gameObject());
    }

    LoadingScreenPopup& Screen(LoadingScreenPopup::Settings settings = {}) {
        LoadingScreenPopup* made = LoadingScreenPopup::Build(settings);
        EXPECT_EQ(LoadingScreenPopup::instance(), made);
        return *made;
    }

    // The countdown's texts, each with the seconds it stayed, from the frame the panel went up.
    struct Shown {
        std::string text;
        // In frames, at 60 to the second, so 30 means half a second.
        int frames;
    };
    // Reads the text before stepping, so the first entry is what the panel holds right after Show.
    // Equal neighbouring samples merge into one run, and the last run is cut off where the window
    // ends, which can leave it short.
    std::vector<Shown> Countdown(LoadingScreenPopup& screen, int frames) {
        // Hides the fixture's counter of the same name within this method.
        std::vector<Shown> shown;
        for (int f = 0; f < frames; ++f) {
            const std::string& text = screen._textCountdown->GetText();
            if (shown.empty() || shown.back().text != text)
                shown.push_back({text, 1});
            else
                ++shown.back().frames;
            Frames(1);
        }
        return shown;
    }

    void Start(LoadingScreenPopup& screen) {
        screen.isAdsBreak = true;
        screen.Show(
            &unit, [this] { ++shown; }, [this] { ++failed; });
    }

    AdNetworksManager& ads;
    ProbeUnit unit;
    int shown = 0;
    int failed = 0;
};

using AdBreakOwnerTest = AdsFixture;

// At the end of a run the ads manager, which owns the units, can go before the screen showing for one.
TEST_F(AdBreakOwnerTest, TheScreenOutlivesTheManagerThatOwnsItsUnit) {
    AdNetworksManager& ads = ReadyManager();
    LoadingScreenPopup* screen = LoadingScreenPopup::Build({});
    int shown = 0;
    screen->isAdsBreak = true;
    screen->Show(
        ads.adUnitsCurrent()->_interstitialUnits.GetAdUnit(""), [&] { ++shown; }, [] {});
    // Takes the unit passed to Show with it. From here `ads` and the fixture's `manager` pointer
    // dangle, so nothing below may use them.
    DestroyImmediate(&ads.gameObject());
    Frames(20 * 60);
    EXPECT_EQ(shown, 0) << "no unit is left to show";
    EXPECT_FALSE(screen->isShowing()) << "the safety timeout took the panel down";
    // This suite is plain AdsFixture, which has no destructor that removes the screen, so each
    // test does it itself.
    DestroyImmediate(&screen->gameObject());
}

// Before each show the manager sets the screen up from the unit it asks: an ad break or not, and that
// unit's own timings or the screen's.
TEST_F(AdBreakOwnerTest, TheManagerSetsTheScreenUpFromTheUnitItIsAboutToShow) {
    AdNetworksManager::Settings settings = Units();
    MaxAdsInterstitialAdUnit& main = settings.settingsDefault._interstitialUnits._adUnit;
    main._isShowAdsBreakPopup = true;
    main.intervals.intervals.delayBetweenAds = 600;  // refused: the screen is set up all the same
    MaxAdsInterstitialAdUnit restart;
    restart._name = "restart";
    restart._isShowAdsBreakPopup = true;
    restart._isAdsBreakCustomTimings = true;
    restart._adsBreakTimings._timeToShow._timing = 7;
    restart.intervals.intervals.delayBetweenAds = 600;
    settings.settingsDefault._interstitialUnits._adUnitsCustom.push_back(restart);
    AdNetworksManager& ads = ReadyManager(std::move(settings));
    LoadingScreenPopup::Settings look;
    look._timings._timeToShow._timing = 3;
    LoadingScreenPopup& screen = *LoadingScreenPopup::Build(look);

    struct Case {
        const char* unit;
        std::function<void()> ask;
        bool adBreak;
        float timeToShow;
    };
    // The last two columns are the expected flag and seconds. Only "restart" has custom timings
    // switched on, so it gives 7; the other two fall back to the 3 that the screen was built with.
    const Case cases[] = {
        {"custom interstitial with its own timings", [&] { ads.ShowInterstitial("restart"); }, true, 7},
        {"default interstitial", [&] { ads.ShowInterstitial(); }, true, 3},
        {"rewarded without a break", [&] { ads.ShowRewardedVideo([](bool) {}, "", false, "", {}); }, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        // Starts from the opposite value, so the check passes only if the request really set the
        // flag.
        screen.isAdsBreak = !c.adBreak;
        // Keeps the 7 of the first case from carrying over into the next.
        screen.SetTimings(nullptr);
        c.ask();
        EXPECT_EQ(screen.isAdsBreak, c.adBreak);
        EXPECT_FLOAT_EQ(screen.timings().timeToShow(), c.timeToShow);
    }
    DestroyImmediate(&screen.gameObject());
}

// A full-screen ad that the network fails to display takes the screen down with it, whatever its format.
TEST_F(AdBreakOwnerTest, ADisplayFailureTakesTheScreenDown) {
    AdNetworksManager::Settings settings = Units();
    settings.settingsDefault._interstitialUnits._adUnit.intervals.intervals.delayFirst = 0;
    AdNetworksManager& ads = ReadyManager(std::move(settings));
    LoadingScreenPopup& screen = *LoadingScreenPopup::Build({});
    AdsSdk& network = AdsSdk::Get();

    struct Case {
        const char* format;
        std::function<void()> ask;
        // A reference, so that Invoke below reaches the network's own listeners and not those of a
        // copy.
        AdsSdk::FullscreenEvents& events;
        const char* id;
    };
    const Case cases[] = {
        {"interstitial", [&] { ads.ShowInterstitial(); }, network.interstitial, INTERSTITIAL_ID},
        {"rewarded", [&] { ads.ShowRewardedVideo([](bool) {}, "", false, "", {}); }, network.rewarded,
         REWARDED_ID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        c.ask();
        // Waits at most 60 frames, one second, for the ad to come up.
        for (int frame = 0; frame < 60 && network.FullscreenAd() == nullptr; ++frame) Frames(1);
        ASSERT_NE(network.FullscreenAd(), nullptr);
        ASSERT_TRUE(screen.isShowing()) << "up under the ad until it closes";
        c.events.onAdDisplayFailed.Invoke(c.id, AdErrorCode::AD_NOT_READY);
        EXPECT_FALSE(screen.isShowing());
        PressClose();  // the network's own ad, still on screen
        Seconds(6);    // the failed unit loads again
    }
    DestroyImmediate(&screen.gameObject());
}

TEST_F(AdBreakTest, LegacyCountdownShowsFiveForAFrameThenHalfSecondsDownToZero) {
    LoadingScreenPopup& screen = Screen();
    Start(screen);
    EXPECT_TRUE(screen.State());
    // Of the 151 samples one is the empty text and one is "5". The other 149 split into four runs
    // of 30 and a last one of 29, which the tolerance of one frame allows.
    std::vector<Shown> counted = Countdown(screen, 151);
    ASSERT_GE(counted.size(), 7u);
    EXPECT_EQ(counted[0].text, "");  // the frame the panel went up
    EXPECT_EQ(counted[1].text, "5");
    EXPECT_EQ(counted[1].frames, 1);
    for (int n = 4; n >= 0; --n) {
        // The runs start at index 2: "4" is counted[2] and "0" is counted[6].
        const Shown& s = counted[static_cast<size_t>(6 - n)];
        EXPECT_EQ(s.text, std::to_string(n));
        EXPECT_NEAR(s.frames, 30, 1) << n;
    }
}

TEST_F(AdBreakTest, TimingRecordsCountFromTheirRoundedStartingCount) {
    LoadingScreenPopup::Settings settings;
    // With the legacy switch off the two records below drive the countdown: 3 s spread over the
    // texts 2, 1 and 0 gives 60 frames each, where the legacy one gives 30.
    settings.isSetLegacy = false;
    settings._timings._timeToShow._timing = 3;
    settings._timings._startingCount._timing = 2.5f;
    LoadingScreenPopup& screen = Screen(settings);
    EXPECT_EQ(screen._startingCount(), 2) << "a half rounds to even";
    Start(screen);
    std::vector<Shown> counted = Countdown(screen, 181);
    ASSERT_GE(counted.size(), 5u);
    EXPECT_EQ(counted[1].text, "3");
    EXPECT_EQ(counted[1].frames, 1);
    for (int n = 2; n >= 0; --n) {
        const Shown& s = counted[static_cast<size_t>(4 - n)];
        EXPECT_EQ(s.text, std::to_string(n));
        EXPECT_NEAR(s.frames, 60, 1) << n;
    }
}

TEST_F(AdBreakTest, TheAdStartsWhenItLoadsAfterTheCountdown) {
    LoadingScreenPopup& screen = Screen();
    Start(screen);
    // Just past the legacy countdown, whose five half seconds end at 2.5 s; the unit has not
    // loaded yet.
    Seconds(2.6f);
    EXPECT_EQ(shown, 0);
    // Now 3.6 s in, still short of the 4.2 s at which the safety timeout would take the panel
    // down.
    Seconds(1);
    unit.Initialize(true, &ads);
    unit.OnLoaded();
    Frames(1);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(screen.State()) << "the panel stays until the ad closes";
    EXPECT_TRUE(log.Contains("###Spinner: Show Action!"));
}

TEST_F(AdBreakTest, TheSafetyTimeoutHidesThePanelBeforeEitherActionRuns) {
    LoadingScreenPopup& screen = Screen();
    Start(screen);
    Seconds(4.15f);
    EXPECT_TRUE(screen.State());
    Seconds(0.1f);
    EXPECT_FALSE(screen.State()) << "4.2 s after the panel went up";
    // Long enough for a late action to show up: in an ad break the timeout runs neither one.
    Seconds(5);
    EXPECT_EQ(shown + failed, 0);
}

TEST_F(AdBreakTest, WithoutABreakAnAdThatNeverLoadsFailsAfterFourSeconds) {
    LoadingScreenPopup& screen = Screen();
    screen.Show(
        &unit, [this] { ++shown; }, [this] { ++failed; });
    // The checks fall at 3.9, 4.1 and 4.3 s: before the failure at 4 s, after it, and past 4.2 s,
    // by when the panel must be down.
    Seconds(3.9f);
    EXPECT_EQ(failed, 0);
    Seconds(0.2f);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(log.Contains("###Spinner: FAIL Action!"));
    Seconds(0.2f);
    EXPECT_FALSE(screen.State());
}

TEST_F(AdBreakTest, ANewShowReplacesTheActionsOfTheOneUnderWay) {
    LoadingScreenPopup& screen = Screen();
    Start(screen);
    Seconds(1);
    // Both new actions add to this one counter, so a final 1 means that exactly one of them ran,
    // and ran once.
    int newer = 0;
    screen.Show(
        &unit, [&] { ++newer; }, [&] { ++newer; });
    unit.Initialize(true, &ads);
    unit.OnLoaded();
    Seconds(3);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(newer, 1);
}

TEST_F(AdBreakTest, WhileUpThePanelTakesEveryPressAndKey) {
    LoadingScreenPopup& screen = Screen();
    UiEventSystem& presses = engine.System<UiEventSystem>();
    EXPECT_EQ(presses.RaycastTop({540, 960}), nullptr) << "switched off, it takes none";
    EXPECT_EQ(presses.TopFocusGroup(), nullptr);
    Start(screen);
    ASSERT_NE(presses.TopFocusGroup(), nullptr) << "keys and pads reach nothing below";
    EXPECT_EQ(&presses.TopFocusGroup()->gameObject(), screen._panel);
    // The centre and two opposite corners of a 1080 by 1920 screen, so a backdrop that fell short
    // of the edges would be caught.
    for (Vector2 at : {Vector2{540, 960}, Vector2{5, 5}, Vector2{1075, 1915}}) {
        const Graphic* hit = presses.RaycastTop(at);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->gameObject().Name(), "Backdrop");
    }
}

TEST_F(AdBreakTest, TheFrozenClockComesBackWhenThePanelHides) {
    LoadingScreenPopup::Settings settings;
    settings._isTimeStop = true;
    LoadingScreenPopup& screen = Screen(settings);
    Start(screen);
    EXPECT_EQ(Time::TimeScale(), 0);
    screen.Hide();
    EXPECT_EQ(Time::TimeScale(), 1);
    EXPECT_TRUE(log.Contains("##### HIDE"));
}

class BannerOverlayTest : public AdsFixture {};

TEST_F(BannerOverlayTest, TheBannerStripIsAFullWidthShadeAtTheBannersEdge) {
    Screen::SetResolution(1080, 1920);
    Screen::SetDpi(420);
    AdNetworksManager::Settings settings = Units();
    settings.isShowBannerOverlayAlways = true;
    GameObject* managerObject = &ReadyManager(std::move(settings)).gameObject();
    Frames(3);
    GameObject* image = GameObject::Find("ImageBannerOverlay");
    ASSERT_NE(image, nullptr);
    // The image sits three levels below the manager's object, so it belongs to the manager's own
    // hierarchy.
    EXPECT_EQ(image->transform().Parent()->Parent()->Parent(), &managerObject->transform());
    const Rect strip = image->GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(strip.x, 0, 1e-3f);
    EXPECT_NEAR(strip.y, 0, 1e-3f) << "at the bottom edge";
    EXPECT_NEAR(strip.width, 1080, 1e-3f);
    EXPECT_NEAR(strip.height, 131.1f, 0.05f);
    const Color shade = image->GetComponent<Image>()->GetColor();
    EXPECT_EQ(shade, (Color{0, 0, 0, 0.7f}));
    EXPECT_EQ(GameObject::Find("BannerOverlayCanvas")->GetComponent<Canvas>()->SortingOrder(), 125);
    EXPECT_TRUE(GameObject::Find("BannerOverlayCanvas")->ActiveInHierarchy()) << "always on, banner or not";
    // The point lies inside the strip, 60 being less than its height of about 131. Whatever lies
    // there may be hit, or nothing, but not the shade.
    const Graphic* hit = engine.System<UiEventSystem>().RaycastTop({540, 60});
    EXPECT_TRUE(hit == nullptr || hit->gameObject().Name() != "ImageBannerOverlay")
        << "a shade takes no press";
}

// Without the always-on switch the strip is up while a banner shows and goes when it stops, whoever
// stopped it: here the banner's refresh failed.
TEST_F(BannerOverlayTest, TheStripFollowsTheBanner) {
    AdNetworksManager& ads = ReadyManager();
    ads.ShowBanner("", "menu", false);
    Seconds(0.5f);
    // Looked up once while the strip is up, so that both checks read the same object.
    GameObject* strip = GameObject::Find("BannerOverlayCanvas");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->ActiveInHierarchy());
    AdsSdk::Get().banner.onAdLoadFailed.Invoke(BANNER_ID, AdErrorCode::NO_FILL);
    Seconds(0.5f);
    EXPECT_FALSE(strip->ActiveInHierarchy());
}

}  // namespace
