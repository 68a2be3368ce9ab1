/*
 * Drives the ad network in stepped frames and seconds and compares the event texts it reports. The
 * usual path is to initialise, load a unit, let the load latency pass, show it, step one frame and
 * then read the events. Alongside the events the tests look at the unit records, the views in the
 * scene, the opened addresses and the log. Events gather in one shared list, so a test clears it
 * before a step whose events it wants to see alone. Numbers at the end of a failure text are the
 * error codes the game receives.
 */
#include <gtest/gtest.h>

#include "AdsSdkTestSupport.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Localization.h"
#include "platform/input/ScriptedControls.h"
#include "platform/render/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"
#include "platform/sdk/ads/AdViews.h"
#include "platform/sdk/ads/HouseFeed.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEventSystem.h"
#include "support/ShippedContent.h"

namespace {

using Strings = std::vector<std::string>;

TEST_F(AdsSdkTest, InitialisesOnceAfterAShortWhileAndNeverInsideTheCall) {
    sdk.SetHasUserConsent(true);
    bool consent = false;
    // The handler is attached before the start because the event comes frames later and carries
    // the consent that was set before the call.
    sdk.onSdkInitialized +=
        [&consent](const SdkConfiguration& configuration) { consent = configuration.hasUserConsent; };
    sdk.InitializeSdk();
    // The second call must change nothing: the list below holds exactly one "initialized".
    sdk.InitializeSdk();
    EXPECT_TRUE(events.empty());
    Frames(1);
    EXPECT_FALSE(sdk.IsInitialized());
    Seconds(settings.initializeSeconds);
    EXPECT_TRUE(sdk.IsInitialized());
    EXPECT_EQ(events, Strings{"initialized"});
    EXPECT_TRUE(consent);
}

TEST_F(AdsSdkTest, LoadsBeforeInitialisationFail) {
    // A load before initialisation is still answered, with the failure code -4000, so a caller
    // waiting for a result is not left hanging.
    Load(AdFormat::Interstitial, "inter");
    EXPECT_EQ(events, Strings{"interstitial loadFailed inter -4000"});
}

TEST_F(AdsSdkTest, ALoadAnswersAfterItsLatencyWithTheNextCreativeOfItsFormat) {
    Initialize();
    sdk.LoadInterstitial("inter");
    sdk.LoadInterstitial("inter");  // the load under way answers for both
    // Stops two frames short of the latency, reckoned at 60 frames a second: a latency of 0.5 s
    // would give 30 - 2 = 28 frames. The 0.1 s after it is about six frames and crosses the mark.
    Frames(static_cast<int>(settings.loadSeconds * 60) - 2);
    EXPECT_TRUE(events.empty());
    Seconds(0.1f);
    EXPECT_EQ(events, Strings{"interstitial loaded inter"});
    EXPECT_EQ(State("inter"), AdUnitState::Loaded);
    // Two calls used up only one creative, since they shared a load.
    EXPECT_EQ(sdk.Units().at(0).creativeId, "inter-a");

    sdk.LoadInterstitial("other");
    Seconds(settings.loadSeconds);
    // The second unit has never loaded before and still gets the second creative, so the turn
    // belongs to the format and not to the unit.
    EXPECT_EQ(sdk.Units().at(1).creativeId, "inter-b");
}

TEST_F(AdsSdkTest, LoadFailuresCarryTheirCodes) {
    struct Case {
        const char* name;
        std::string feed;  // the feed's text, or "missing"
        int code;
    };
    // The first four cases have no usable feed at all; the last two parse well but hold nothing
    // for a rewarded unit, which counts as no fill and not as a malformed feed. The oversized text
    // is ten bytes past the limit.
    const Case cases[] = {
        {"unreachable", "missing", AdErrorCode::NO_NETWORK},
        {"not json", "{\"creatives\": [", AdErrorCode::MALFORMED_FEED},
        {"no list", "{\"ads\": []}", AdErrorCode::MALFORMED_FEED},
        {"too large", std::string(HouseFeed::MAX_BYTES + 10, ' '), AdErrorCode::MALFORMED_FEED},
        {"empty", Feed({}), AdErrorCode::NO_FILL},
        {"other formats only", Feed({Creative("b", "banner")}), AdErrorCode::NO_FILL},
    };
    Initialize();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The word "missing" stands for a file address under which nothing was written, which the
        // network reports in the same way as an unreachable server.
        UseFeed(c.feed == "missing" ? HouseFeedSource::FileUrl((folder / "nothing.json").string())
                                    : WriteFeed(c.feed));
        // Each case loads the same unit again, so the events of the case before must go. It also
        // shows that a failed unit accepts a new load.
        events.clear();
        sdk.LoadRewardedAd("rew");
        Seconds(settings.loadSeconds);
        EXPECT_EQ(events, Strings{"rewarded loadFailed rew " + std::to_string(c.code)});
        EXPECT_EQ(sdk.Units().at(0).state, AdUnitState::Failed);
        EXPECT_EQ(sdk.Units().at(0).lastError, c.code);
    }
    // A retry after the feed was mended loads.
    UseFeed(WriteFeed(Feed({Creative("r", "rewarded")})));
    events.clear();
    Load(AdFormat::Rewarded, "rew");
    EXPECT_EQ(events, Strings{"rewarded loaded rew"});
}

TEST_F(AdsSdkTest, AnInterstitialCoversTheScreenAndClosesWithItsButtonOnceItAppears) {
    Initialize();
    Load(AdFormat::Interstitial, "inter");
    events.clear();
    sdk.ShowInterstitial("inter", "level_start");
    // The view exists as soon as the call returns, while the displayed event waits for the next
    // frame, so a game never gets it inside its own call.
    ASSERT_NE(sdk.FullscreenAd(), nullptr);
    EXPECT_TRUE(events.empty());
    Frames(1);
    EXPECT_EQ(events, Strings{"interstitial displayed inter"});
    EXPECT_EQ(State("inter"), AdUnitState::Showing);

    // The creative takes presses anywhere, so nothing below it can be pressed; the close button comes later.
    Button* creative = sdk.FullscreenAd()->creative;
    auto corner = creative->gameObject().GetComponent<RectTransform>()->ScreenRect();
    EXPECT_EQ(corner.width, Screen::Width());
    EXPECT_EQ(corner.height, Screen::Height());
    // One frame has already passed since the show, so a little less than 0.2 s is left here and
    // the next step brings the button in.
    Seconds(settings.closeButtonSeconds - 0.2f);
    EXPECT_EQ(sdk.FullscreenAd()->close, nullptr);
    Seconds(0.2f);
    ASSERT_NE(sdk.FullscreenAd()->close, nullptr);

    // A press on the creative opens its address and counts a click but leaves the ad open, which
    // is why the close button can still be tapped below.
    Tap(creative);
    EXPECT_EQ(opened, Strings{"https://example.com/inter-a"});
    EXPECT_TRUE(Saw("interstitial clicked inter"));

    Tap(sdk.FullscreenAd()->close);
    // The network lets go of the ad within the tap, but the scene object is looked for only after
    // another frame has passed.
    EXPECT_EQ(sdk.FullscreenAd(), nullptr);
    EXPECT_EQ(events.back(), "interstitial hidden inter");
    // The ad is used up by its display: the unit returns to idle and needs a new load before the
    // next show.
    EXPECT_EQ(sdk.Units().at(0).state, AdUnitState::Idle);
    EXPECT_EQ(sdk.Units().at(0).displays, 1);
    EXPECT_EQ(sdk.Units().at(0).clicks, 1);
    Frames(1);
    EXPECT_EQ(engine.FindObject("HouseAdFullscreen"), nullptr);
}

// Keys and pads reach the topmost view: the action and the close button, Esc (back) as the close button.
class AdViewKeysTest : public AdsSdkTest {
protected:
    using Key = ScriptedControls::Key;

    // Steps frames until the scripted press has played out, then one more so that its effects have
    // arrived before the test looks.
    void Press(Key key) {
        controls.Press(key);
        while (!controls.Finished()) Frames(1);
        Frames(1);
    }
    Button* Focused() { return keys.FocusedButton(); }

    // The base fixture is built before these members, so the engine exists when the event system
    // is asked of it.
    ScriptedControls& controls = ScriptedControls::Install();
    UiEventSystem& keys = engine.System<UiEventSystem>();
};

TEST_F(AdViewKeysTest, AnInterstitialTakesTheKeysAndBackClosesItOnceItsCloseButtonIsThere) {
    Initialize();
    sdk.CreateBanner("ban", BannerPosition::BottomCenter);
    sdk.ShowBanner("ban");
    Seconds(settings.loadSeconds);
    EXPECT_EQ(keys.TopFocusGroup(), nullptr) << "the banner takes no keys";
    // With no focus group there is nothing to confirm, so the key must not reach the visible
    // banner.
    Press(Key::Confirm);
    EXPECT_FALSE(Saw("banner clicked ban"));

    Load(AdFormat::Interstitial, "inter");
    sdk.ShowInterstitial("inter", "p");
    Frames(1);
    ASSERT_NE(sdk.FullscreenAd(), nullptr);
    // The action takes the focus as soon as the ad is up, without any key press.
    Button* action = Focused();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->gameObject().Name(), "Action");
    // Back works only through the close button, so a player cannot leave before that button has
    // appeared.
    Press(Key::Back);
    EXPECT_NE(sdk.FullscreenAd(), nullptr) << "no close button yet";
    Press(Key::Up);
    EXPECT_EQ(Focused(), action) << "the screen-wide creative is not a stop";
    // Confirming the action gives the same address and click event as a tap on the creative.
    Press(Key::Confirm);
    EXPECT_EQ(opened, Strings{"https://example.com/inter-a"});
    EXPECT_TRUE(Saw("interstitial clicked inter"));

    // The presses above have already used some frames, so waiting the full time here is sure to
    // pass the button's moment.
    Seconds(settings.closeButtonSeconds);
    ASSERT_NE(sdk.FullscreenAd()->close, nullptr);
    Press(Key::Up);
    EXPECT_EQ(Focused(), sdk.FullscreenAd()->close);
    // The debugger opens over the ad and answers first.
    sdk.ShowMediationDebugger();
    Frames(1);
    EXPECT_EQ(Focused(), sdk.DebuggerCloseButton());
    // Back goes to the topmost view only: the first press closes the debugger and leaves the ad,
    // the second closes the ad.
    Press(Key::Back);
    EXPECT_EQ(sdk.DebuggerCloseButton(), nullptr);
    ASSERT_NE(sdk.FullscreenAd(), nullptr);
    Press(Key::Back);
    EXPECT_EQ(sdk.FullscreenAd(), nullptr);
    EXPECT_TRUE(Saw("interstitial hidden inter"));
    EXPECT_EQ(keys.TopFocusGroup(), nullptr);
}

// Walks through the refusals in the order a game could meet them: -4000 before initialisation, -24
// for a unit with nothing loaded, -23 while another fullscreen ad has the screen. Each comes as an
// event one frame after the show and not as a return value.
TEST_F(AdsSdkTest, ShowsThatCannotBeServedFailToDisplay) {
    sdk.ShowInterstitial("inter", "p");
    Frames(1);
    EXPECT_EQ(events, Strings{"interstitial displayFailed inter -4000"});
    Initialize();
    sdk.ShowRewardedAd("rew", "p");
    Frames(1);
    // The earlier refusal is no longer in the list, so the initialising helper leaves the events
    // empty.
    EXPECT_EQ(events, Strings{"rewarded displayFailed rew -24"});

    sdk.LoadInterstitial("inter");
    Load(AdFormat::Rewarded, "rew");
    // Both shows fall in the same frame. The first claims the screen at once, before its displayed
    // event, so the second is already refused.
    sdk.ShowInterstitial("inter", "p");
    sdk.ShowRewardedAd("rew", "p");
    // Clearing after the shows drops only the load events, as the answers to the shows come with
    // the next frame.
    events.clear();
    Frames(1);
    EXPECT_EQ(events, (Strings{"interstitial displayed inter", "rewarded displayFailed rew -23"}));
    EXPECT_EQ(State("rew"), AdUnitState::Loaded);  // still loaded for a later show
}

TEST_F(AdsSdkTest, AnAdKeptTooLongExpiresAndFailsToDisplay) {
    settings.expirySeconds = 2;
    // The shortened lifetime is handed over before initialisation, so it already holds for the
    // load below.
    sdk.Configure(settings);
    Initialize();
    Load(AdFormat::Rewarded, "rew");
    // 0.1 s past the lifetime of 2 s. Expiry is told when the ad is shown, with code -25 and no
    // view.
    Seconds(2.1f);
    events.clear();
    sdk.ShowRewardedAd("rew", "p");
    Frames(1);
    EXPECT_EQ(events, Strings{"rewarded displayFailed rew -25"});
    EXPECT_EQ(sdk.FullscreenAd(), nullptr);
    // Unlike an ad refused because the screen was taken, an expired one is thrown away, and the
    // unit can load afresh.
    EXPECT_EQ(State("rew"), AdUnitState::Idle);
    Load(AdFormat::Rewarded, "rew");
    EXPECT_EQ(State("rew"), AdUnitState::Loaded);
}

TEST_F(AdViewKeysTest, ARewardedAdRewardsOnlyWhenWatchedToItsEnd) {
    Initialize();

    // Closed early, by the close button or by back: hidden, no reward.
    for (bool byKey : {false, true}) {
        // Each pass needs its own load because a shown ad is used up; the first pass closes by
        // tap, the second by Back.
        Load(AdFormat::Rewarded, "rew");
        sdk.ShowRewardedAd("rew", "revive");
        Seconds(settings.rewardedCloseSeconds);
        ASSERT_NE(sdk.FullscreenAd()->close, nullptr);
        // The close button comes before the creative has run its length; the time still owed
        // proves that this is an early close.
        EXPECT_GT(sdk.FullscreenAd()->secondsToReward, 0.5f);
        // Drops the load and display events, so a reward given by mistake on closing would show up
        // beside the hidden event.
        events.clear();
        if (byKey)
            Press(Key::Back);
        else
            Tap(sdk.FullscreenAd()->close);
        EXPECT_EQ(events, Strings{"rewarded hidden rew"}) << (byKey ? "back" : "tap");
    }

    // Watched: the reward comes at the end of the creative's length, before the close.
    Load(AdFormat::Rewarded, "rew");
    sdk.ShowRewardedAd("rew", "revive");
    Seconds(2.9f);  // the creative is 3 s long
    EXPECT_FALSE(sdk.FullscreenAd()->rewardGranted);
    // 2.9 + 0.1 makes the 3 s of the creative, the moment at which the reward is due.
    Seconds(0.1f);
    EXPECT_TRUE(sdk.FullscreenAd()->rewardGranted);
    EXPECT_EQ(sdk.FullscreenAd()->secondsToReward, 0);
    // The reward has been reported by now; after the clear only the hidden event may follow, so
    // closing does not report it again.
    events.clear();
    Tap(sdk.FullscreenAd()->close);
    EXPECT_EQ(events, Strings{"rewarded hidden rew"});
    // Three shows of this unit, two of them closed early, leave a count of one.
    EXPECT_EQ(sdk.Units().at(0).rewards, 1);
}

TEST_F(AdsSdkTest, ARewardedAdIsNotWatchedWhileTheAppIsPaused) {
    Initialize();
    Load(AdFormat::Rewarded, "rew");
    sdk.ShowRewardedAd("rew", "revive");
    Seconds(1);
    engine.SendApplicationPause(true);
    // Ten seconds would be far more than the creative's 3 s if paused time counted. With 1 s
    // watched before the pause, 2 s must still be owed, give or take a few frames.
    Seconds(10);
    EXPECT_FALSE(sdk.FullscreenAd()->rewardGranted);
    EXPECT_NEAR(sdk.FullscreenAd()->secondsToReward, 2, 0.05f);
    engine.SendApplicationPause(false);
    Seconds(2);
    EXPECT_TRUE(sdk.FullscreenAd()->rewardGranted);
}

// The exact countdown texts expected in one language with 3 s left, with 2 s left and once the
// reward is earned.
struct CountdownWords {
    const char* language;
    const char* threeLeft;
    const char* twoLeft;
    const char* earned;
};

class RewardCountdownTest : public AdsSdkTest, public ::testing::WithParamInterface<CountdownWords> {
protected:
    void SetUp() override {
        // An empty answer means the language was loaded; with any other the test stops before its
        // body.
        ASSERT_EQ(Localization::Load(ShippedContentDir() / Localization::FILE_NAME, GetParam().language), "");
    }
    // The loaded language outlives the fixture, so it is put back to the default for the tests
    // that run later in this process.
    void TearDown() override { Localization::Load(ShippedContentDir() / Localization::FILE_NAME); }
};

TEST_P(RewardCountdownTest, SaysTheWholeSecondsLeftInTheLanguage) {
    Initialize();
    Load(AdFormat::Rewarded, "rew");
    sdk.ShowRewardedAd("rew", "revive");
    GameObject* countdown = engine.FindObject("Countdown");
    ASSERT_NE(countdown, nullptr);
    // Reads the component afresh at each call, since the text changes while the ad runs.
    auto text = [countdown] { return countdown->GetComponent<Text>()->GetText(); };
    EXPECT_EQ(text(), GetParam().threeLeft);
    Seconds(1.0f);
    EXPECT_EQ(text(), GetParam().twoLeft);
    // 1 s and 2 s together reach the 3 s length, so the number gives way to the earned text.
    Seconds(2.0f);
    EXPECT_EQ(text(), GetParam().earned);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RewardCountdownTest,
    ::testing::Values(CountdownWords{"en", "Reward in 3 s", "Reward in 2 s", "Reward earned"},
                      CountdownWords{"de", "Belohnung in 3 s", "Belohnung in 2 s", "Belohnung erhalten"}));

TEST_F(AdsSdkTest, ABannerSitsAtItsEdgeOnceShownAndLoaded) {
    Initialize();
    sdk.CreateBanner("ban", BannerPosition::TopCenter);
    sdk.ShowBanner("ban");
    // A banner may be asked to show before it has loaded; it then appears by itself when the load
    // is answered.
    EXPECT_EQ(sdk.BannerButton("ban"), nullptr);
    Seconds(settings.loadSeconds);
    EXPECT_EQ(events, Strings{"banner loaded ban"});
    Button* banner = sdk.BannerButton("ban");
    ASSERT_NE(banner, nullptr);
    Rect rect = banner->gameObject().GetComponent<RectTransform>()->ScreenRect();
    EXPECT_NEAR(rect.height, AdViews::BannerHeight(Screen::Dpi()), 0.01f);
    // A dp is 1/160 inch, so the height is 50 * 420 / 160 = 131.25 pixels.
    EXPECT_NEAR(rect.height, 131.25f, 0.01f);  // 50 dp at 420 dpi
    EXPECT_EQ(rect.width, Screen::Width());
    // Screen rectangles count from the bottom, so the top edge is y plus the height.
    EXPECT_NEAR(rect.y + rect.height, Screen::Height(), 0.01f);

    Tap(banner);
    EXPECT_EQ(opened, Strings{"https://example.com/ban-a"});
    // Expanding and collapsing follow the click over time, and 0.6 s is enough to see both, in
    // this order.
    Seconds(0.6f);
    EXPECT_EQ(events, (Strings{"banner loaded ban", "banner clicked ban", "banner expanded ban",
                               "banner collapsed ban"}));

    sdk.HideBanner("ban");
    EXPECT_EQ(sdk.BannerButton("ban"), nullptr);
    sdk.ShowBanner("ban");
    // The banner is back at once, without waiting out another load.
    EXPECT_NE(sdk.BannerButton("ban"), nullptr);
}

TEST_F(AdsSdkTest, ADestroyedBannerIgnoresItsLoadUnderWay) {
    Initialize();
    sdk.CreateBanner("ban", BannerPosition::BottomCenter);
    sdk.ShowBanner("ban");
    // The load is still running here. Its answer must find no banner to fill and report nothing,
    // or the game would hear of a unit it has already given up.
    sdk.DestroyBanner("ban");
    Seconds(settings.loadSeconds);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(sdk.BannerButton("ban"), nullptr);

    // The same name can be used again after destruction and gets a load of its own.
    sdk.CreateBanner("ban", BannerPosition::BottomCenter);
    sdk.ShowBanner("ban");
    Seconds(settings.loadSeconds);
    ASSERT_NE(sdk.BannerButton("ban"), nullptr);
    EXPECT_NEAR(sdk.BannerButton("ban")->gameObject().GetComponent<RectTransform>()->ScreenRect().y, 0,
                0.01f);
}

TEST_F(AdsSdkTest, TheDebuggerListsEveryUnitWithItsStateAndCounters) {
    // A recognisable key, so that the screen text and the log can be searched for it below. The
    // debugger may say only that a key is set.
    settings.sdkKey = "very-secret-key";
    sdk.Configure(settings);
    Initialize();
    sdk.LoadInterstitial("inter");
    // Nothing is loaded for this unit, so the show is refused.
    sdk.ShowRewardedAd("rew", "p");
    Seconds(settings.loadSeconds);
    sdk.ShowMediationDebugger();
    GameObject* list = engine.FindObject("Units");
    ASSERT_NE(list, nullptr);
    const std::string& text = list->GetComponent<Text>()->GetText();
    EXPECT_NE(text.find("inter (interstitial): Loaded, inter-a"), std::string::npos) << text;
    EXPECT_NE(text.find("loads 1  fills 1"), std::string::npos) << text;
    EXPECT_EQ(text.find("very-secret-key"), std::string::npos);
    EXPECT_NE(text.find("Account key: set"), std::string::npos);

    sdk.LoadInterstitial("second");
    Seconds(settings.loadSeconds);
    // The list is read again without reopening the debugger, so it must follow new units while it
    // is open.
    EXPECT_NE(list->GetComponent<Text>()->GetText().find("second (interstitial): Loaded"), std::string::npos);

    Tap(sdk.DebuggerCloseButton());
    EXPECT_EQ(sdk.DebuggerCloseButton(), nullptr);
    EXPECT_FALSE(log.Contains("very-secret-key"));
}

}  // namespace

namespace {

TEST_F(AdsSdkTest, CreativesWhosePicturesCannotBeHadAreSkippedWithAWarning) {
    // Puts a file of plain text under a picture's name beside the feed, so the file is found but
    // cannot be decoded.
    WriteFeed("not a picture", "broken.png");
    std::string broken = Creative("broken", "interstitial");
    // The 5 is the length of "p.png", the picture name the helper writes into each creative.
    broken.replace(broken.find("p.png"), 5, "broken.png");
    std::string missing = Creative("missing", "interstitial");
    missing.replace(missing.find("p.png"), 5, "missing.png");
    std::string elsewhere = Creative("elsewhere", "interstitial");
    // A web address in a feed that was itself read from a file; such a picture is refused.
    elsewhere.replace(elsewhere.find("p.png"), 5, "https://example.com/p.png");
    // The usable creative comes last, so the load has to get past the three others to reach it.
    UseFeed(WriteFeed(Feed({broken, missing, elsewhere, Creative("good", "interstitial")})));
    Initialize();
    Load(AdFormat::Interstitial, "inter");
    EXPECT_EQ(events, Strings{"interstitial loaded inter"});
    EXPECT_EQ(sdk.Units().at(0).creativeId, "good");
    EXPECT_TRUE(log.Contains("creative \"broken\" skipped: its picture"));
    EXPECT_TRUE(log.Contains("creative \"missing\" skipped: its picture"));
    EXPECT_TRUE(log.Contains("creative \"elsewhere\" skipped: its picture https://example.com/p.png is not"));

    // Retries do not repeat the warnings; with no usable creative left the load has no fill.
    UseFeed(WriteFeed(Feed({broken, missing})));
    // The count is taken after the first warnings. Broken and missing come again in a new feed,
    // and still only the two failure lines may be added.
    size_t warnings = log.Lines().size();
    events.clear();
    sdk.LoadRewardedAd("rew");
    sdk.LoadInterstitial("other");
    Seconds(settings.loadSeconds);
    // The rewarded unit fails because the feed has only interstitials, the other because neither
    // picture can be used; both end in the no-fill code 204.
    EXPECT_EQ(events, (Strings{"rewarded loadFailed rew 204", "interstitial loadFailed other 204"}));
    EXPECT_EQ(log.Lines().size(), warnings + 2) << "only the two load failures are logged";
}

TEST_F(AdsSdkTest, APictureIsDrawnTheRightWayUp) {
    Initialize();
    Load(AdFormat::Interstitial, "inter");
    sdk.ShowInterstitial("inter", "p");
    GameObject* picture = engine.FindObject("Picture");
    ASSERT_NE(picture, nullptr);
    const auto& sprite = picture->GetComponent<Image>()->GetSprite();
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->texture->Width(), 8);
    // The file's top rows are red; textures count rows from the bottom.
    EXPECT_EQ(sprite->texture->GetPixel(0, 7), Color(1, 0, 0, 1));
    // Row 0 is the bottom of the texture and shows the file's last row, which is blue; a picture
    // left unflipped would have red here.
    EXPECT_EQ(sprite->texture->GetPixel(0, 0), Color(0, 0, 1, 1));
}

}  // namespace
