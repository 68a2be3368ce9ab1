// The progress features in the assembled game: the bot clears a level and the level-completed panel tells
// its time, best and stars; the map replays an earlier level and the player's own level comes back after
// it; the new panels answer keys like the game's.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Autoplay.h"
#include "app/GameScene.h"
#include "app/LevelsCheck.h"
#include "app/ReflectedClasses.h"
#include "app/RunRecording.h"
#include "core/GameController.h"
#include "core/UIController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/framework/Audio.h"
#include "platform/framework/Localization.h"
#include "platform/input/ScriptedControls.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEventSystem.h"
#include "progress/Ghost.h"
#include "progress/ProgressScreens.h"
#include "progress/ProgressTracker.h"
#include "support/EngineTest.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"
#include "support/UiTaps.h"

namespace {

// Plays the game scene inside the test process, on the shipped content, one frame at a time. The
// fixture first points the shared services at a store in a temporary folder and at a silent audio
// backend. A test then puts the progress it needs into Prefs and calls Build, which loads the
// scene at a level, so stored values have to come before Build. After that the test taps, presses
// scripted keys or lets the bot play, and compares the panels, the game's current level and what
// was stored. The constant turns seconds of play into frames.
constexpr int FRAMES_A_SECOND = 60;

class ProgressSceneTest : public EngineTest {
protected:
    // The members declared below are already built when this body runs, so the store and the
    // silent backend can be handed out here. GameSettings::Init follows SetStore, here as in the
    // destructor. The consent answers are given in advance so that no dialog stands in front of
    // the start menu.
    ProgressSceneTest() {
        RegisterReflectedClasses();
        Audio::SetBackend(&silence);
        scene.content = LoadGameContent(ShippedContentDir()).content;
        Prefs::SetStore(store.get());
        GameSettings::Init();
        Localization::Load(ShippedContentDir() / Localization::FILE_NAME, "en");
        ConsentPlugin::SetRunAnswers(ConsentAnswers{false, false});
    }
    // Runs before the members are destroyed, so Audio and Prefs have let go of the backend and the
    // store by the time those are gone.
    ~ProgressSceneTest() override {
        Device::WaitForAnswers();
        Audio::SetBackend(nullptr);
        Prefs::SetStore(nullptr);
        GameSettings::Init();
        ConsentPlugin::SetRunAnswers(std::nullopt);
    }

    void Build(int level) {
        // Stored before the scene is loaded, because the scene takes its level from here.
        GameSettings::SetInt("current level", level);
        engine.LoadScene([&] { BuildGameScene(scene); });
        pointer = &ScriptedPointer::Install();
        Frames(2);
        screens = ProgressScreens::instance.Get();
        // A failed ASSERT leaves only this helper, not the test that called it. It also needs a
        // function that returns void.
        ASSERT_NE(screens, nullptr);
    }

    // The bot plays until the level-completed panel shows; false when it took more than `seconds`.
    bool ClearLevel(int seconds = 120) {
        // The bot is asked for one level, so Done turns true after a single clear.
        auto* bot = GameObject::Create("Autoplay")
                        ->AddComponent<Autoplay>(pointer, scene.screens, 1, scene.content.hole.triggerRadius);
        // The limit counts frames and not real time: the default 120 seconds are 7200 frames.
        for (int frame = 0; frame < seconds * FRAMES_A_SECOND; ++frame) {
            Frames(1);
            if (bot->Done()) {
                // Removed so that the bot does not go on playing during the frames a test runs
                // afterwards.
                Destroy(&bot->gameObject());
                return true;
            }
        }
        return false;
    }

    // Declared before the store so that it is destroyed after it: the store is closed before its
    // folder goes.
    TempDir temp;
    // A store in a folder, beside which the ghosts are kept.
    std::unique_ptr<KeyValueStore> store = KeyValueStore::Open(temp.path);
    NullAudioBackend silence;
    GameScene scene;
    ScriptedPointer* pointer = nullptr;
    ProgressScreens* screens = nullptr;
};

TEST_F(ProgressSceneTest, AClearShowsItsTimeBestAndStarsAndKeepsItsGhost) {
    Build(1);
    ASSERT_TRUE(ClearLevel());
    const ProgressTracker& tracker = *screens->tracker;
    const float seconds = tracker.ClearTime();
    EXPECT_GT(seconds, 5.0f);
    EXPECT_TRUE(scene.screens.controller->levelCompletedPanel->ActiveInHierarchy());
    // "TIME " and "BEST " are five characters each, so just the labels are compared and not the
    // times.
    EXPECT_EQ(tracker.timeText->GetText().substr(0, 5), "TIME ");
    EXPECT_EQ(tracker.bestText->GetText().substr(0, 5), "BEST ");
    const int stars = scene.progress.Stars(1);
    // The expected stars are worked out again from the same clear time and the content's limits
    // for level 1, so a change of those limits does not break the test.
    EXPECT_EQ(stars, StarsFor(seconds, scene.content.progress.TimesFor(1)));
    EXPECT_TRUE(Prefs::HasKey("progress_best_time_1"));
    EXPECT_TRUE(log.Contains("Progress: level 1 cleared in "));

    // The ghost: a few kilobytes, its run as long as the clear.
    const std::filesystem::path ghost = GhostFile(temp.path, 1);
    ASSERT_TRUE(std::filesystem::exists(ghost));
    EXPECT_LT(std::filesystem::file_size(ghost), 16u * 1024);
    std::optional<GhostRun> run = ReadGhost(ghost);
    ASSERT_TRUE(run);
    // The ghost is sampled at intervals, so its last sample may lie up to one interval away from
    // the clear time.
    EXPECT_NEAR(run->times.back(), seconds, GhostRun::SAMPLE_SECONDS);

    // The panel keeps its time: the next level waits for its tap two seconds on.
    Frames(2 * FRAMES_A_SECOND + 5);
    EXPECT_EQ(GameController::instance->currentLevel, 2);
    EXPECT_TRUE(GameController::WaitingForTap());
}

TEST_F(ProgressSceneTest, AReplayedLevelLeavesThePlayersLevelAsItWas) {
    // A rating from an earlier clear. The check at the end expects the better of this and the new
    // one, so a slow replay cannot lower it.
    Prefs::SetString("progress_stars_1", "2");
    Build(3);
    TapElement(engine, *pointer, screens->levelsButton);
    ASSERT_TRUE(screens->mapPanel->ActiveSelf());
    // Cells count from 0 and levels from 1, so levelCells[3] is level 4.
    EXPECT_FALSE(screens->levelCells[3].button->Interactable()) << "level 4 was never reached";
    EXPECT_TRUE(screens->levelCells[1].button->Interactable()) << "level 2 lies behind the player";
    TapElement(engine, *pointer, screens->levelCells[0].button);
    EXPECT_FALSE(screens->mapPanel->ActiveSelf());
    EXPECT_EQ(GameController::instance->currentLevel, 1);
    EXPECT_EQ(screens->tracker->PlayersLevel(), 3);

    ASSERT_TRUE(ClearLevel());
    // The stored level is back as soon as the replay is cleared, while the controller moves to
    // level 3 only with the frames run below.
    EXPECT_EQ(GameSettings::GetInt("current level"), 3);
    EXPECT_FALSE(Prefs::HasKey("progress_return_level"));
    EXPECT_EQ(scene.progress.Stars(1),
              std::max(2, StarsFor(screens->tracker->ClearTime(), scene.content.progress.TimesFor(1))));
    Frames(2 * FRAMES_A_SECOND + 5);
    EXPECT_EQ(GameController::instance->currentLevel, 3);
}

TEST_F(ProgressSceneTest, ARunThatEndedDuringAReplayGivesThePlayersLevelBack) {
    // This key holds the player's own level while another is being replayed. Finding it at the
    // start means that the replay was never finished, so level 5 is put back in place of the
    // stored 2. The key is then removed, or a later start would set the level back again.
    Prefs::SetString("progress_return_level", "5");
    Build(2);  // the replayed level, as the last run left it stored
    EXPECT_EQ(GameController::instance->currentLevel, 5);
    EXPECT_EQ(GameSettings::GetInt("current level"), 5);
    EXPECT_FALSE(Prefs::HasKey("progress_return_level"));
}

TEST_F(ProgressSceneTest, TheNewPanelsAnswerKeysAndThePadLikeTheGames) {
    // The star marks level 2 as cleared, which lets its cell take the focus although the player is
    // on level 1.
    Prefs::SetString("progress_stars_2", "1");
    Build(1);
    auto& controls = ScriptedControls::Install();
    UiEventSystem& events = engine.System<UiEventSystem>();
    // Runs frames until the scripted presses are used up, then one more so that the interface has
    // acted on the last.
    auto play = [&] {
        while (!controls.Finished()) Frames(1);
        Frames(1);
    };
    // Tab steps through the start menu's buttons (its direction keys steer the hole) to the new ones.
    auto tabTo = [&](const Button* wanted) {
        // Gives up after 12 steps, so a button that cannot be reached ends in the failed check
        // that follows and not in an endless loop.
        for (int step = 0; step < 12 && events.FocusedButton() != wanted; ++step) {
            controls.Press(ScriptedControls::Key::Tab);
            play();
        }
    };
    tabTo(screens->levelsButton);
    ASSERT_EQ(events.FocusedButton(), screens->levelsButton);
    controls.Press(ScriptedControls::Key::Confirm);
    play();
    ASSERT_TRUE(screens->mapPanel->ActiveSelf());
    EXPECT_EQ(events.FocusedButton(), screens->levelCells[0].button) << "the level the player is on";
    controls.Press(ScriptedControls::Key::Right);
    play();
    EXPECT_EQ(events.FocusedButton(), screens->levelCells[1].button) << "a cleared level";
    controls.Press(ScriptedControls::Key::Back);
    play();
    EXPECT_FALSE(screens->mapPanel->ActiveSelf());

    tabTo(screens->skinsButton);
    ASSERT_EQ(events.FocusedButton(), screens->skinsButton);
    controls.Press(ScriptedControls::Key::Confirm);
    play();
    EXPECT_TRUE(screens->skinsPanel->ActiveSelf());
    controls.Press(ScriptedControls::Key::Back);
    play();
    EXPECT_FALSE(screens->skinsPanel->ActiveSelf());
    EXPECT_TRUE(GameController::WaitingForTap()) << "none of it started the level";
}

TEST_F(ProgressSceneTest, TheStateDigestOfARunLeavesTheProgressValuesOut) {
    Build(1);
    const std::string before = StateDigest(*store);
    Prefs::SetString("progress_best_time_1", "12.5");
    Prefs::SetString("progress_skin", "ocean");
    EXPECT_EQ(StateDigest(*store), before);
    // Shows that the digest does react to the store. Without this, one that never changed would
    // pass the check above.
    Prefs::SetString("RateUs_alreadyRated", "1");  // the game's own values still count
    EXPECT_NE(StateDigest(*store), before);
}

TEST_F(ProgressSceneTest, TheDailyLevelPlaysInThePlayersPlaceAndGivesItBack) {
    // Day 20821 after 1 January 1970 is 3 January 2027, here at 10:00 UTC. The stored last play is
    // the day before, so the streak of 4 grows to 5.
    WallClock::Set([] { return std::chrono::system_clock::time_point(std::chrono::hours(24 * 20821 + 10)); });
    Prefs::SetString("progress_daily_last_played", "2027-01-02");
    Prefs::SetString("progress_daily_streak", "4");
    Build(3);
    // A copy of the name, taken before the daily level replaces the entry at index 2, which is
    // level 3.
    const std::string third = scene.content.levels.levels[2].editorName;
    TapElement(engine, *pointer, screens->dailyButton);
    EXPECT_EQ(scene.content.levels.levels[2].editorName, "Daily 2027-01-03");
    EXPECT_TRUE(screens->tracker->dailyTag->ActiveSelf());
    EXPECT_EQ(Prefs::GetString("progress_daily_streak"), "5");
    // Generates the level again from the same date and rules. The count matches only if the game
    // plays the level that belongs to that day.
    const int normal =
        CountLevel(GenerateDailyLevel({2027, 1, 3}, DailyRulesOf(scene.content))).firstStageItems;
    EXPECT_EQ(GameController::FirstStageItemsAmount(), normal);

    ASSERT_TRUE(ClearLevel(240));
    // The clock is shared by the whole process, so it is set back for the tests that follow.
    WallClock::Reset();
    EXPECT_TRUE(log.Contains("Progress: the daily level of 2027-01-03 cleared in "));
    EXPECT_TRUE(Prefs::HasKey("progress_daily_best_time"));
    EXPECT_EQ(Prefs::GetString("progress_daily_date"), "2027-01-03");
    EXPECT_FALSE(Prefs::HasKey("progress_best_time_3")) << "the daily clear is no clear of level 3";
    EXPECT_FALSE(std::filesystem::exists(GhostFile(temp.path, 3)));
    EXPECT_EQ(GameSettings::GetInt("current level"), 3);
    // The player's own level is in its place again directly after the clear, before the game moves
    // on to it.
    EXPECT_EQ(scene.content.levels.levels[2].editorName, third);
    EXPECT_FALSE(screens->tracker->dailyTag->ActiveSelf());
    Frames(2 * FRAMES_A_SECOND + 5);
    EXPECT_EQ(GameController::instance->currentLevel, 3);
}

}  // namespace
