/*
 * Drives the built game screens, and some small screen components, through a simulated engine and
 * checks what a player would see. A test builds its objects, acts through direct calls, a scripted
 * pointer or scripted keys, then runs a number of frames and reads texts, colours, fills and
 * active flags. Sixty frames make one second, so a frame count stands for a time. The screen tests
 * share a GameController that is kept disabled, so they write its fields by hand to put the flow
 * in the wanted state. Volumes, audio options and component fields are set before the first frame,
 * because the first activation reads them.
 */
#include "core/UIController.h"
#include "support/InMemorySettings.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/GameScreens.h"
#include "core/SwallowCue.h"
#include "platform/engine/Time.h"
#include "platform/framework/Audio.h"
#include "platform/framework/IInitializable.h"
#include "platform/framework/Localization.h"
#include "platform/input/ScriptedControls.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/storage/GameSettings.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEventSystem.h"
#include "support/EngineTest.h"

namespace {

using State = GameController::LevelState;

// The built screens over a fresh settings store, with a GameController that answers for the flow but never
// starts a level by itself (disabled, so its first activation never comes).
class UIControllerTest : public EngineTest {
protected:
    // Texts are compared in their localized form, so the shipped localization is loaded before a
    // test builds its screens.
    UIControllerTest() {
        Localization::Load(ShippedContentDir() / Localization::FILE_NAME);
        pointer = &ScriptedPointer::Install();
    }

    // Called by the test body and not by the constructor, so that a test can first change the
    // volumes or audioSettings, which the screens read when they start. A second call builds
    // another set, and flow, screens and ui then point to the newest.
    void Build() {
        gameSettings.reviveCountDownTime = 5.0f;
        flow = GameObject::Create("GameController")->AddComponent<GameController>();
        flow->gameSettings = &gameSettings;
        // This must come before the first frame below; otherwise the controller would activate in
        // it and start a level by itself.
        flow->SetEnabled(false);
        screens = BuildGameScreens({&audioSettings});
        ui = screens.controller;
        // Gives the new screens their first activation, so a test begins with them set up.
        Frames(1);
    }

    // Press and release over the middle of an element, as a finger would.
    void Tap(const GameObject& element) {
        const Vector2 at = element.GetComponent<RectTransform>()->ScreenRect().Center();
        pointer->Press(at).Release();
        // One frame plays the press and the next the release.
        Frames(2);
    }
    void Tap(const Button* button) { Tap(button->gameObject()); }

    // The flow's statics log an error when the GameController is gone; that is how a call is seen here.
    size_t Errors() const {
        size_t count = 0;
        for (const LogLine& line : log.Lines()) count += line.level == LogLevel::Error ? 1 : 0;
        return count;
    }

    // GoogleTest makes a new fixture object for each test, so what one test stores here is not
    // carried into the next.
    InMemorySettings settings;
    ScriptedPointer* pointer = nullptr;
    // Handed to the screens by address. A test that wants other audio options changes them before
    // Build.
    AudioSettings audioSettings;
    GameSettingsAsset gameSettings;
    // This pointer and ui are null until Build has run. Several tests destroy the flow's object on
    // purpose, after which this pointer must not be used again.
    GameController* flow = nullptr;
    ScreensLayout screens;
    UIController* ui = nullptr;
};

// A run that ends before the first tap shows the offer alone; the next level start brings the menu back.
TEST_F(UIControllerTest, TheGameOverPanelNeverStandsOverTheStartMenu) {
    Build();
    ui->InitLevel(2);
    ASSERT_TRUE(ui->menuPanel->ActiveSelf());
    ui->ShowGameOverPanel(2);
    EXPECT_FALSE(ui->menuPanel->ActiveSelf());
    EXPECT_TRUE(ui->gameOverPanel->ActiveSelf());
    ui->InitLevel(2);
    EXPECT_TRUE(ui->menuPanel->ActiveSelf());
}

// Shown, a panel fades in within a quarter of a second to its authored colours; the switches' icons keep the
// opacity that says whether they are on.
TEST_F(UIControllerTest, PanelsFadeInAndTheSwitchIconsKeepTheirState) {
    Build();
    ui->ShowGameOverPanel(1);
    const Image* backdrop = ui->gameOverPanel->GetComponent<Image>();
    // Read before any frame has run, while the colour is still the authored one; once the fade
    // steps, it gives a lower opacity.
    const float authored = backdrop->GetColor().a;
    Frames(2);
    EXPECT_GT(backdrop->GetColor().a, 0.0f);
    EXPECT_LT(backdrop->GetColor().a, authored);
    // With the two frames above that makes 22, about 0.37 s, which is past the quarter of a second
    // the fade takes.
    Frames(20);
    EXPECT_FLOAT_EQ(backdrop->GetColor().a, authored);

    ui->SoundToggle();  // off: half opacity
    ui->SettingsButton();
    Frames(20);
    EXPECT_FLOAT_EQ(ui->soundImage->GetColor().a, 0.5f);
    // Compared with the opacity read from the game-over panel, so this also holds the two
    // backdrops to the same authored value.
    EXPECT_FLOAT_EQ(ui->settingsPanel->GetComponent<Image>()->GetColor().a, authored);
}

// Each swallowed item sends up one "+1" from the hole's place on the screen, gone after its time; the count
// starting again at the next stage sends none.
TEST_F(UIControllerTest, ASwallowedItemSendsUpOneCueFromTheHole) {
    Build();
    // Straight above the hole, which without a hole of the scene stands at the origin.
    GameObject* eye = GameObject::Create("Camera");
    // Ten units up and turned 90 degrees about x, the camera looks straight down at the origin, so
    // the cue's expected place is exactly known.
    eye->transform().SetPosition({0, 10, 0});
    eye->transform().SetEulerAngles({90, 0, 0});
    eye->AddComponent<Camera>();
    auto* cues = engine.FindObjectOfType<SwallowCue>();
    ASSERT_NE(cues, nullptr);
    auto shown = [&] {
        int count = 0;
        for (const SwallowCue::Cue& cue : cues->cues) count += cue.root->ActiveSelf() ? 1 : 0;
        return count;
    };
    ASSERT_EQ(shown(), 0);

    // The count is written directly, without an absorb call: the cue notices by itself, in the
    // next frame, that the number has grown.
    flow->currentItemsAbsorbed = 1;
    Frames(1);
    ASSERT_EQ(shown(), 1);
    // Straight below the camera: the middle of the screen.
    const RectTransform* anchor = cues->cues[0].root->GetComponent<RectTransform>();
    // The anchors are fractions of the screen, so 0.5 on both axes is its middle.
    EXPECT_NEAR(anchor->AnchorMin().x, 0.5f, 0.01f);
    EXPECT_NEAR(anchor->AnchorMin().y, 0.5f, 0.01f);
    Frames(10);
    EXPECT_GT(cues->cues[0].label->AnchoredPosition().y, 0.0f) << "the +1 rises";

    // From 1 to 3 is a rise of two, yet one cue is added. The first is still up after some ten
    // frames, which makes two shown.
    flow->currentItemsAbsorbed = 3;  // two in one frame still send one
    Frames(1);
    EXPECT_EQ(shown(), 2);
    // The cast drops a part of a frame, and the two extra frames make up for it, so the younger
    // cue has ended as well.
    Frames(static_cast<int>(SwallowCue::SECONDS * 60) + 2);
    EXPECT_EQ(shown(), 0) << "each is gone after its time";

    // A falling count must not be taken for a change worth a cue.
    flow->currentItemsAbsorbed = 0;  // the next stage
    Frames(2);
    EXPECT_EQ(shown(), 0);
}

// Locked, the continue button says a video is on its way; unlocked, it offers to continue.
TEST_F(UIControllerTest, TheContinueButtonSaysWhyItIsLocked) {
    Build();
    ui->ShowGameOverPanel(1);
    Frames(2);
    const Text* caption = ui->continueButton->gameObject().GetComponentInChildren<Text>();
    ASSERT_NE(caption, nullptr);
    ASSERT_FALSE(ui->continueButton->Interactable()) << "no rewarded video in this fixture";
    EXPECT_EQ(caption->GetText(), "VIDEO LOADING...");
    // Unlocked by hand, as no video will come. A single frame follows because the running
    // countdown refreshes the button about once a second and would lock it again.
    ui->continueButton->SetInteractable(true);
    Frames(1);
    EXPECT_EQ(caption->GetText(), "CONTINUE");
}

// The number shown is the whole part of the time left plus one: 5.0 s gives "6", anything from 4
// up to just under 5 gives "5", and the last second shows "1".
TEST_F(UIControllerTest, TheCountdownShowsWholeSecondsAndRunsOutIntoNoThanks) {
    Build();
    ui->ShowGameOverPanel(9);
    EXPECT_EQ(ui->gameOverStageText->GetText(), "Level 9");
    EXPECT_TRUE(ui->gameOverPanel->ActiveSelf());
    EXPECT_EQ(ui->countDownText->GetText(), "6");
    EXPECT_FLOAT_EQ(ui->countDownFillImage->FillAmount(), 1.0f);
    // With the GameController gone, the call made when the countdown runs out leaves an error in
    // the log, which the end of this test looks for.
    DestroyImmediate(&flow->gameObject());

    // The frame in which the time left first reaches 0, counted as the routine counts it.
    const float dt = Time::DeltaTime();
    // Repeats the subtraction instead of dividing 5 by dt, since rounding in the repeated steps
    // can move the end by a frame. With a dt of 1, left would go 4, 3, 2, 1, 0 and lastFrame would
    // come out as 5.
    float left = 5.0f - dt;
    int lastFrame = 1;
    for (; left > 0; ++lastFrame) left -= dt;

    std::vector<std::string> shown{"6"};
    float lastFill = 1.0f;
    // Stops one frame short of the end, so the panel must still be up in each pass and the closing
    // frame can be checked alone.
    for (int frame = 1; frame < lastFrame; ++frame) {
        Frames(1);
        ASSERT_TRUE(ui->gameOverPanel->ActiveSelf()) << "frame " << frame;
        // Only a change of text is kept, so the list ends up as the sequence of numbers and not
        // one entry per frame.
        if (ui->countDownText->GetText() != shown.back()) shown.push_back(ui->countDownText->GetText());
        EXPECT_LT(ui->countDownFillImage->FillAmount(), lastFill);
        lastFill = ui->countDownFillImage->FillAmount();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"6", "5", "4", "3", "2", "1"}));

    // Taken right before the closing frame, so errors logged earlier do not count as the expected
    // call.
    const size_t errorsBefore = Errors();
    Frames(1);
    EXPECT_FALSE(ui->gameOverPanel->ActiveSelf());
    EXPECT_GT(Errors(), errorsBefore)
        << "NoThanksButton should have called GameController::OnGameOverPanelClosed";
}

// Continuing must end the countdown itself and not just hide its panel, or the run would still be
// ended a few seconds later.
TEST_F(UIControllerTest, ContinueHidesThePanelAndTheCountdownStopsWithoutNoThanks) {
    Build();
    ui->ShowGameOverPanel(3);
    Frames(30);
    DestroyImmediate(&flow->gameObject());
    ui->ContinueButton();
    EXPECT_FALSE(ui->gameOverPanel->ActiveSelf());

    const std::string frozen = ui->countDownText->GetText();
    // ContinueButton may itself have logged an error, as the controller is already gone; only what
    // comes after it matters here.
    log.Clear();
    // 400 frames are about 6.7 s, longer than the whole 5 s countdown, so one still running would
    // have reached its end and logged.
    Frames(400);
    EXPECT_EQ(ui->countDownText->GetText(), frozen);
    EXPECT_EQ(Errors(), 0u) << "nothing may reach the GameController after continue";
}

TEST_F(UIControllerTest, TheContinueButtonTakesPressesOnlyWhileARewardedVideoIsReady) {
    Build();
    ui->ShowGameOverPanel(1);
    EXPECT_FALSE(screens.continueButton->Interactable());  // the stand-in has none ready

    // A press on it falls through to the panel: the countdown goes on.
    Tap(screens.continueButton);
    EXPECT_TRUE(ui->gameOverPanel->ActiveSelf());

    // Refreshed about once a second while the countdown runs.
    screens.continueButton->SetInteractable(true);
    Frames(70);
    EXPECT_FALSE(screens.continueButton->Interactable());
}

// Goes through the pointer and not through a direct call, so the button's place on the screen and
// its binding are tested too.
TEST_F(UIControllerTest, NoThanksThroughThePointerClosesThePanel) {
    Build();
    ui->ShowGameOverPanel(1);
    Tap(screens.noThanksButton);
    EXPECT_FALSE(ui->gameOverPanel->ActiveSelf());
}

// Only State::First selects the first bar. The cases include Changing and GameNotActive to show
// that the second bar takes what is left over, not just State::Second.
TEST_F(UIControllerTest, ProgressOfTheFirstStageFillsTheFirstBarAndAnyOtherStageTheSecond) {
    Build();
    struct Case {
        State stage;
        float progress;
        float first;
        float second;
    };
    const Case cases[] = {{.stage = State::First, .progress = 0.25f, .first = 0.25f, .second = 0},
                          {.stage = State::Second, .progress = 0.5f, .first = 0, .second = 0.5f},
                          {.stage = State::Changing, .progress = 0.75f, .first = 0, .second = 0.75f},
                          {.stage = State::GameNotActive, .progress = 1.0f, .first = 0, .second = 1.0f}};
    for (const Case& c : cases) {
        // Empties both bars between the cases; without it the bar filled by the case before would
        // still show its value where 0 is expected.
        ui->InitLevel(1);
        ui->UpdateLevelProgress(c.stage, c.progress);
        EXPECT_FLOAT_EQ(ui->firstStageFillImage->FillAmount(), c.first) << ToString(c.stage);
        EXPECT_FLOAT_EQ(ui->secondStageFillImage->FillAmount(), c.second) << ToString(c.stage);
    }
}

// Each bar says how far its stage is in numbers: from its start, item by item, in the language's form.
TEST_F(UIControllerTest, TheStageBarsCountTheAbsorbedItemsOfTheirStage) {
    Build();
    // Set before InitLevel, which writes the starting "0 / 34" and "0 / 20" from these amounts.
    flow->firstStageItemsAmount = 34;
    flow->secondStageItemsAmount = 20;
    ui->InitLevel(1);
    EXPECT_EQ(ui->firstStageCountText->GetText(), "0 / 34");
    EXPECT_EQ(ui->secondStageCountText->GetText(), "0 / 20");
    // The static call reaches the flow although the component is disabled, and the text is up to
    // date at once, with no frame in between.
    for (int i = 0; i < 12; ++i) GameController::OnItemAbsorbed();
    EXPECT_EQ(ui->firstStageCountText->GetText(), "12 / 34");
    EXPECT_EQ(ui->secondStageCountText->GetText(), "0 / 20");
    ui->ShowStageCount(State::Second, 20, 20);
    EXPECT_EQ(ui->secondStageCountText->GetText(), "20 / 20");
}

// First brings the screens out of their starting state, with both bars filled, the offer open and
// the menu closed, so that the checks after InitLevel see a real reset.
TEST_F(UIControllerTest, InitLevelShowsTheLevelNumbersAndResetsTheScreens) {
    Build();
    ui->UpdateLevelProgress(State::First, 1.0f);
    ui->UpdateLevelProgress(State::Second, 0.5f);
    ui->ShowGameOverPanel(8);
    ui->OnMenuHiden();

    ui->InitLevel(9);
    EXPECT_EQ(ui->currentLevelText->GetText(), "9");
    EXPECT_EQ(ui->nextLevelText->GetText(), "10");
    EXPECT_FLOAT_EQ(ui->firstStageFillImage->FillAmount(), 0);
    EXPECT_FLOAT_EQ(ui->secondStageFillImage->FillAmount(), 0);
    EXPECT_TRUE(ui->menuPanel->ActiveSelf());
    EXPECT_FALSE(ui->gameOverPanel->ActiveSelf());
    EXPECT_FALSE(ui->levelCompletedPanel->ActiveSelf());
}

// The panel and the particle have separate ends: InitLevel takes the panel down, while the
// particle runs on until about 1.5 s after it was shown.
TEST_F(UIControllerTest, TheLevelCompletedPanelWaitsForInitLevelAndTheCelebrationForItsOwnDelay) {
    Build();
    ui->ShowLevelCompletedPanel();
    EXPECT_TRUE(ui->levelCompletedPanel->ActiveSelf());
    EXPECT_TRUE(ui->levelCompletedParticle->ActiveSelf());

    Transform& rays = ui->levelCompletedPanel->GetComponentInChildren<UIRotate>()->transform();
    const Quaternion start = rays.LocalRotation();
    Frames(60);  // 1 s
    // The rays turn 20 degrees in a second, a third of a degree per frame, so the tolerance allows
    // for one frame more or less.
    EXPECT_NEAR(Quaternion::Angle(start, rays.LocalRotation()), 20.0f, 0.5f);

    ui->InitLevel(2);
    EXPECT_FALSE(ui->levelCompletedPanel->ActiveSelf());
    EXPECT_TRUE(ui->levelCompletedParticle->ActiveSelf());
    // Counted on from the 60 frames above: 84 frames are 1.4 s, and the 8 after them make 92,
    // about 1.53 s.
    Frames(24);  // 1.4 s
    EXPECT_TRUE(ui->levelCompletedParticle->ActiveSelf());
    Frames(8);  // past 1.5 s
    EXPECT_FALSE(ui->levelCompletedParticle->ActiveSelf());
    EXPECT_FALSE(ui->levelCompletedPanel->ActiveSelf());
}

// The clip changes the menu's look while hiding it, so InitLevel has to undo that as well as
// activate the panel; otherwise the menu would come back faded or out of place.
TEST_F(UIControllerTest, TheHideAnimationEndsInOnMenuHidenAndTheMenuComesBackInPlace) {
    Build();
    const Text* hint = ui->menuPanel->GetComponentInChildren<Text>();
    const Color shown = hint->GetColor();

    ui->HideMenu();
    Frames(12);  // 0.2 s into the 0.35 s clip
    EXPECT_TRUE(ui->menuPanel->ActiveSelf());
    EXPECT_LT(hint->GetColor().a, shown.a);
    // 24 frames in all, 0.4 s, so the 0.35 s clip has ended and the panel is off.
    Frames(12);
    EXPECT_FALSE(ui->menuPanel->ActiveSelf());

    ui->InitLevel(1);
    Frames(1);
    EXPECT_TRUE(ui->menuPanel->ActiveSelf());
    EXPECT_EQ(hint->GetColor(), shown);
    EXPECT_EQ(ui->menuPanel->GetComponent<RectTransform>()->AnchoredPosition(), Vector2());
}

TEST_F(UIControllerTest, ATapOnTheMenuStartsPlayButNotATapOnItsButtons) {
    Build();
    // Set by hand, since the disabled controller does not reach its waiting state by itself.
    flow->waitingForTap = true;

    Tap(screens.settingsButton);
    EXPECT_TRUE(ui->settingsPanel->ActiveSelf());
    EXPECT_TRUE(GameController::WaitingForTap());
    Tap(screens.closeSettingsButton);
    EXPECT_FALSE(ui->settingsPanel->ActiveSelf());
    EXPECT_TRUE(GameController::WaitingForTap());

    // The press alone starts play: the check comes before the release is scripted.
    pointer->Press({540, 960});
    Frames(1);
    EXPECT_FALSE(GameController::WaitingForTap());
    pointer->Release();
    Frames(30);  // the menu hides after its animation
    EXPECT_FALSE(ui->menuPanel->ActiveSelf());
}

// The same screens from the keyboard or a pad: confirm is the tap, the settings and the game-over panel
// answer with a focus, Esc backs out and asks before quitting.
TEST_F(UIControllerTest, KeysAndPadsAnswerTheMenuAndItsPanels) {
    using Key = ScriptedControls::Key;
    Build();
    ScriptedControls& controls = ScriptedControls::Install();
    UiEventSystem& events = Engine::Current().System<UiEventSystem>();
    flow->waitingForTap = true;
    // Runs as many frames as the script needs, so a step can queue several keys without counting
    // frames.
    auto play = [&](ScriptedControls& script) {
        while (!script.Finished()) Frames(1);
    };

    // Back asks; back again (or no) stays; yes quits.
    controls.Press(Key::Back);
    play(controls);
    EXPECT_TRUE(ui->quitPanel->ActiveSelf());
    EXPECT_EQ(events.FocusedButton(), screens.quitNoButton) << "staying is the first answer";
    controls.Press(Key::Back);
    play(controls);
    EXPECT_FALSE(ui->quitPanel->ActiveSelf());
    EXPECT_FALSE(engine.QuitRequested());
    EXPECT_TRUE(GameController::WaitingForTap()) << "back never starts the level";

    // Into the settings by the focus (LOG IN, then SETTINGS), a switch pressed, back out.
    controls.Press(Key::Tab).Press(Key::Tab).Press(Key::Confirm);
    play(controls);
    ASSERT_TRUE(ui->settingsPanel->ActiveSelf());
    EXPECT_EQ(events.FocusedButton(), screens.closeSettingsButton);
    const float soundAlpha = ui->soundImage->GetColor().a;
    controls.Press(Key::Up).Press(Key::Up).Press(Key::Up).Press(Key::Confirm);
    play(controls);
    EXPECT_NE(ui->soundImage->GetColor().a, soundAlpha) << "three steps up is the sound switch";
    controls.Press(Key::Back);
    play(controls);
    EXPECT_FALSE(ui->settingsPanel->ActiveSelf());
    EXPECT_TRUE(GameController::WaitingForTap());

    // Without a focus on the menu, confirm is the tap. The menu's focus is still on the settings button:
    // back lets go of it first.
    controls.Press(Key::Back);
    play(controls);
    EXPECT_FALSE(ui->quitPanel->ActiveSelf());
    EXPECT_EQ(events.FocusedButton(), nullptr);
    controls.Press(Key::Confirm);
    play(controls);
    EXPECT_FALSE(GameController::WaitingForTap());

    // The game-over panel: with no video ready the focus is on "No, thanks", which ends the run.
    ui->ShowGameOverPanel(2);
    // The panel takes the focus once a frame has run after it is shown.
    Frames(1);
    EXPECT_EQ(events.FocusedButton(), screens.noThanksButton);
    controls.Press(Key::Confirm);
    play(controls);
    EXPECT_FALSE(ui->gameOverPanel->ActiveSelf());
    ui->ShowGameOverPanel(2);
    controls.Press(Key::Back);
    play(controls);
    EXPECT_FALSE(ui->gameOverPanel->ActiveSelf()) << "back is no thanks";
}

// Whatever the keys did on the start menu (the developer row shown), back and confirm start the level, Tab
// comes round to the tap, and a held steering key never takes the focus.
TEST_F(UIControllerTest, TheKeyboardAlwaysGetsFromTheStartMenuIntoTheLevel) {
    using Key = ScriptedControls::Key;
    // The same steps as Build, repeated here because the developer row has to be asked for when
    // the screens are made.
    gameSettings.reviveCountDownTime = 5.0f;
    flow = GameObject::Create("GameController")->AddComponent<GameController>();
    flow->gameSettings = &gameSettings;
    flow->SetEnabled(false);
    screens = BuildGameScreens({.audioSettings = &audioSettings, .developerRow = true});
    ui = screens.controller;
    Frames(1);
    ScriptedControls& controls = ScriptedControls::Install();
    UiEventSystem& events = Engine::Current().System<UiEventSystem>();
    FocusGroup* menu = ui->menuPanel->GetComponent<FocusGroup>();
    auto play = [&] {
        while (!controls.Finished()) Frames(1);
    };

    // Three held directions, among them a diagonal.
    controls.Hold({0, 1}, 20).Hold({-1, 0}, 20).Hold({1, -1}, 20);
    play();
    EXPECT_EQ(events.FocusedButton(), nullptr) << "steering keys steer, they do not focus";

    // Reading order: the row of LOG IN and SETTINGS, then the developer row, then the tap again.
    const std::vector<Button*> order = {screens.socialLoginButton, screens.settingsButton,
                                        screens.firstLevelButton,  screens.prevLevelButton,
                                        screens.nextLevelButton,   screens.changeColorButton,
                                        screens.nextStageButton,   nullptr};
    for (Button* expected : order) {
        controls.Press(Key::Tab);
        play();
        EXPECT_EQ(events.FocusedButton(), expected);
    }
    controls.Press(Key::BackTab);
    play();
    EXPECT_EQ(events.FocusedButton(), screens.nextStageButton) << "Shift+Tab from the tap is the last button";

    for (Button* start : order) {
        flow->waitingForTap = true;
        menu->Focus(start);
        // From a button, Back only lets go of the focus and Confirm is then the tap. With no focus
        // Back would open the quit question, so that round confirms at once.
        controls.Press(start != nullptr ? Key::Back : Key::Confirm).Press(Key::Confirm);
        play();
        EXPECT_FALSE(GameController::WaitingForTap())
            << "from " << (start != nullptr ? start->Name() : "no focus");
        EXPECT_FALSE(ui->quitPanel->ActiveSelf());
        // Brings the start menu back for the next round, after the tap has sent it away.
        ui->InitLevel(1);
        Frames(1);
    }
}

// The question opens with the focus on "no", so Left is needed to reach "yes" before confirming.
// The three keys take one frame each.
TEST_F(UIControllerTest, YesToTheQuitQuestionEndsTheGame) {
    Build();
    ScriptedControls::Install()
        .Press(ScriptedControls::Key::Back)
        .Press(ScriptedControls::Key::Left)
        .Press(ScriptedControls::Key::Confirm);
    Frames(3);
    EXPECT_TRUE(engine.QuitRequested());
}

// A switch is on only at full volume. Music at 0.5 therefore starts as off, and its first press
// goes to 1, not to 0.
TEST_F(UIControllerTest, SwitchesReturnToTheirFirstValuesAfterTwoPressesAndAnOddVolumeCountsAsOff) {
    // Before Build, because the controller takes the state of its switches from the volumes when
    // it starts.
    Audio::SetMusicVolume(0.5f);
    Build();
    EXPECT_FLOAT_EQ(ui->soundImage->GetColor().a, 1.0f);
    // This 0.5 is the opacity of a switch that is off, not the volume, which only happens to be
    // the same number.
    EXPECT_FLOAT_EQ(ui->musicImage->GetColor().a, 0.5f);
    EXPECT_FLOAT_EQ(ui->vibroImage->GetColor().a, 1.0f);

    Tap(screens.settingsButton);
    ASSERT_TRUE(ui->settingsPanel->ActiveSelf());
    Tap(screens.soundButton);
    EXPECT_FLOAT_EQ(Audio::SoundVolume(), 0.0f);
    EXPECT_FLOAT_EQ(ui->soundImage->GetColor().a, 0.5f);
    Tap(screens.soundButton);
    EXPECT_FLOAT_EQ(Audio::SoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(ui->soundImage->GetColor().a, 1.0f);

    Tap(screens.musicButton);
    EXPECT_FLOAT_EQ(Audio::MusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(ui->musicImage->GetColor().a, 1.0f);

    // Called directly, since the vibration row is not shown in the settings panel and so cannot be
    // tapped.
    ui->VibroToggle();
    EXPECT_FALSE(GameSettings::GetBool("vibration"));
    EXPECT_FLOAT_EQ(ui->vibroImage->GetColor().a, 0.5f);
    ui->VibroToggle();
    EXPECT_TRUE(GameSettings::GetBool("vibration"));
    EXPECT_FLOAT_EQ(ui->vibroImage->GetColor().a, 1.0f);
}

// The settings button stays as long as there is either sound or music to switch, and goes when
// there is neither. The vibration row is hidden in all four combinations.
TEST_F(UIControllerTest, TheSettingsOfferOnlyTheAudioTheGameHas) {
    struct Case {
        bool hasSounds;
        bool hasMusic;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        audioSettings.hasSounds = c.hasSounds;
        audioSettings.hasMusic = c.hasMusic;
        Build();
        // Sounds first, then music: "10" in a failure means sounds without music.
        const std::string label = std::to_string(c.hasSounds) + std::to_string(c.hasMusic);
        EXPECT_EQ(ui->settingsButtonObj->ActiveSelf(), c.hasSounds || c.hasMusic) << label;
        EXPECT_EQ(ui->soundPanel->ActiveSelf(), c.hasSounds) << label;
        EXPECT_EQ(ui->musicPanel->ActiveSelf(), c.hasMusic) << label;
        EXPECT_FALSE(ui->vibrationPanel->ActiveSelf()) << label;
    }
}

// The missing references are logged as soon as the component is added, before a frame has run. The
// calls that follow must each cope with null screens, and the frames at the end let anything they
// started take its steps.
TEST_F(UIControllerTest, AControllerWithoutItsScreensNamesWhatIsMissingAndKeepsGoing) {
    auto* bare = GameObject::Create("BareUi")->AddComponent<UIController>();
    EXPECT_TRUE(log.Contains("'menuPanel' is not set"));
    EXPECT_TRUE(log.Contains("'countDownText' is not set"));
    bare->InitLevel(4);
    bare->UpdateLevelProgress(State::First, 0.5f);
    bare->HideMenu();
    bare->ShowLevelCompletedPanel();
    bare->SoundToggle();
    bare->ShowGameOverPanel(4);  // no panel to count down on
    Frames(2);
    EXPECT_EQ(UIController::instance.Get(), bare);
}

// Sets up toggle buttons without the rest of the screens, so their state can be compared directly
// with the volumes and the stored preference.
class AudioToggleButtonTest : public EngineTest {
protected:
    // The tests tell icons apart by name alone, so the sprite carries nothing else.
    static std::shared_ptr<const Sprite> Icon(std::string name) {
        return std::make_shared<const Sprite>(Sprite{std::move(name), nullptr, {}});
    }

    // The volumes wanted must be set before this call. The icons and colours are filled in before
    // the frame at the end, as the first activation in that frame already paints the graphic.
    AudioToggleButton* Make() {
        GameObject* object = GameObject::Create("AudioToggle");
        auto* button = object->AddComponent<AudioToggleButton>();
        button->graphic = object->AddComponent<Image>();
        button->soundsOnIcon = Icon("on");
        button->musicOffIcon = Icon("music off");
        button->audioOffIcon = Icon("off");
        button->activeColor = Color::FromHex(0x00FF00);
        button->disableColor = Color::FromHex(0x808080);
        Frames(1);
        return button;
    }

    InMemorySettings settings;
};

// Music at 1 means all on, even with the sound at 0. Otherwise sound at 1 means music off, and if
// neither is exactly 1, as with 0.5 and 0.5, the button counts as off.
TEST_F(AudioToggleButtonTest, FirstActivationReadsTheVolumes) {
    struct Case {
        float music;
        float sound;
        AudioToggleButton::State state;
        const char* icon;
    };
    const Case cases[] = {{1, 1, AudioToggleButton::State::SoundsOn, "on"},
                          {1, 0, AudioToggleButton::State::SoundsOn, "on"},
                          {0, 1, AudioToggleButton::State::MusicOff, "music off"},
                          {0.5f, 0.5f, AudioToggleButton::State::AudioOff, "off"}};
    for (const Case& c : cases) {
        Audio::SetMusicVolume(c.music);
        Audio::SetSoundVolume(c.sound);
        AudioToggleButton* button = Make();
        EXPECT_EQ(button->state, c.state) << c.music << " " << c.sound;
        EXPECT_EQ(button->graphic->GetSprite()->name, c.icon);
        EXPECT_EQ(button->graphic->GetColor(),
                  c.state == AudioToggleButton::State::AudioOff ? button->disableColor : button->activeColor);
    }
}

// Each press must change the state, the volumes, the icon and the colour together. Only the
// all-off state uses the disabled colour; with just the music off the button still looks active.
TEST_F(AudioToggleButtonTest, PressesCycleMusicOffThenAllOffThenAllOn) {
    AudioToggleButton* button = Make();
    button->SwitchState();
    EXPECT_EQ(button->state, AudioToggleButton::State::MusicOff);
    EXPECT_EQ(Audio::MusicVolume(), 0.0f);
    EXPECT_EQ(Audio::SoundVolume(), 1.0f);
    EXPECT_EQ(button->graphic->GetSprite()->name, "music off");
    EXPECT_EQ(button->graphic->GetColor(), button->activeColor);

    button->SwitchState();
    EXPECT_EQ(button->state, AudioToggleButton::State::AudioOff);
    EXPECT_EQ(Audio::SoundVolume(), 0.0f);
    EXPECT_EQ(button->graphic->GetSprite()->name, "off");
    EXPECT_EQ(button->graphic->GetColor(), button->disableColor);

    button->SwitchState();
    EXPECT_EQ(button->state, AudioToggleButton::State::SoundsOn);
    EXPECT_EQ(Audio::MusicVolume(), 1.0f);
    EXPECT_EQ(Audio::SoundVolume(), 1.0f);
    EXPECT_EQ(button->graphic->GetSprite()->name, "on");
    EXPECT_EQ(button->graphic->GetColor(), button->activeColor);
}

// Stores false first because vibration is on by default, so a button that ignored the store would
// be noticed.
TEST_F(AudioToggleButtonTest, TheVibrationButtonStartsFromTheStoredPreferenceAndStoresEachPress) {
    GameSettings::SetBool("vibration", false);
    GameObject* object = GameObject::Create("VibrationToggle");
    auto* button = object->AddComponent<VibrationToggleButton>();
    button->graphic = object->AddComponent<Image>();
    button->activeColor = Color::FromHex(0x00FF00);
    button->disableColor = Color::FromHex(0x808080);
    Frames(1);
    EXPECT_FALSE(button->isActive);
    EXPECT_EQ(button->graphic->GetColor(), button->disableColor);

    button->SwitchState();
    EXPECT_TRUE(button->isActive);
    EXPECT_TRUE(GameSettings::GetBool("vibration"));
    EXPECT_EQ(button->graphic->GetColor(), button->activeColor);
    button->SwitchState();
    EXPECT_FALSE(GameSettings::GetBool("vibration"));
    EXPECT_EQ(button->graphic->GetColor(), button->disableColor);
}

class ScreenComponentsTest : public EngineTest {};

// Switching the object off and on must start the delay again, not let the earlier activation's
// time run out on the new one.
TEST_F(ScreenComponentsTest, TheDisablerCountsFromTheLatestActivation) {
    GameObject* object = GameObject::Create("Confetti");
    // Inactive while the component is added, so its first activation finds the delay already set.
    object->SetActive(false);
    object->AddComponent<DelayedObjectDisabler>()->delay = 1.0f;
    object->SetActive(true);
    Frames(30);
    object->SetActive(false);
    object->SetActive(true);
    Frames(40);  // the first activation's second is over, the second's is not
    EXPECT_TRUE(object->ActiveSelf());
    // 65 frames since the second activation, about 1.08 s, so its own second is now over.
    Frames(25);
    EXPECT_FALSE(object->ActiveSelf());
}

// The event arrives by method name, as an animation sends it, so the string must match the
// handler's method. A later Bind adds a receiver and does not replace the one before.
TEST_F(ScreenComponentsTest, TheRelayPassesTheAnimationEventToItsReceiversInOrder) {
    GameObject* object = GameObject::Create("Animated");
    auto* relay = object->AddComponent<AnimationCalbackHandler>();
    std::vector<int> calls;
    relay->callback.Bind([&] { calls.push_back(1); });
    relay->callback.Bind([&] { calls.push_back(2); });
    EXPECT_TRUE(object->SendMessage("AnimationCallback"));
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

// Writes its id into a list shared with the other assets, so one list shows both the order of the
// Init calls and whether any came twice. It holds the list by reference, so the list must outlive
// it.
class CountingAsset final : public IInitializable {
public:
    explicit CountingAsset(std::vector<int>& order, int id) : _order(order), _id(id) {}
    void Init() override { _order.push_back(_id); }

private:
    std::vector<int>& _order;
    int _id;
};

TEST_F(ScreenComponentsTest, TheInitialiserInitialisesItsAssetsInOrderOnceAndLeaves) {
    std::vector<int> order;
    CountingAsset first(order, 1);
    CountingAsset second(order, 2);
    GameObject* object = GameObject::Create("Initialiser");
    object->SetActive(false);
    // The null between the two assets must be skipped without stopping the ones after it. The
    // object is inactive until the list is filled, so the component does not start with an empty
    // one.
    object->AddComponent<Initialiser>()->m_InitObjects = {&first, nullptr, &second};
    object->SetActive(true);
    Frames(1);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // Only the component is gone; the object it sat on is still there to be asked.
    EXPECT_EQ(object->GetComponent<Initialiser>(), nullptr);
}

}  // namespace
