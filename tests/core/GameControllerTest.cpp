/*
 * Drives the level flow through the static GameController calls and checks the state, bars, touch
 * flag, log and stored level after each step. Apart from the last test, which runs with no
 * controller at all, each one queues its levels, builds the scene and only then taps, absorbs or
 * skips. Item and obstacle events are mostly raised directly, so the counting is tested without
 * physics. Game time moves only when a test runs frames, which lets delayed follow-ups be
 * bracketed: one check just before they are due and one just after.
 */
#include <cmath>

#include "core/FlowFixture.h"
#include "platform/input/ScriptedPointer.h"

namespace {

using State = GameController::LevelState;

constexpr const char* INTERSTITIAL = "### [ADS]: Show Interstitial ...";

class GameControllerTest : public FlowFixture {
protected:
    // Two first-stage items, one on the path, one on the second playground; the obstacle stands ahead.
    void BuildTwoLevels() {
        // The z of a normal item decides its stage: 2 and 5 lie before 9.5 and give a first stage
        // of two, 12 lies on the path and counts for none, and 20 gives a second stage of one. The
        // obstacle at z 7 enters neither count.
        AddLevel({Normal({1, 0, 2}), Normal({4, 0, 5}), Normal({2, 0, 12}), Normal({3, 0, 20}),
                  Obstacle({2, 0, 7})});
        // Level 2 reverses the counts, one item at z 3 and two at 18 and 21, so amounts left over
        // from level 1 cannot pass for those of level 2.
        AddLevel({Normal({2, 0, 3}), Normal({2, 0, 18}), Normal({4, 0, 21})});
        BuildGame();
    }

    // Raises the event without touching an item: nothing falls and no object is deactivated. No
    // frame passes between the calls, so several items land in one frame, which the sound cooldown
    // tests rely on.
    void Absorb(int items) {
        for (int i = 0; i < items; ++i) GameController::OnItemAbsorbed();
    }

    // Seconds of game time at 60 frames a second.
    void Wait(float seconds) { Frames(static_cast<int>(std::lround(seconds * 60))); }

    // Reads the setting rather than game->currentLevel, because the next level is stored at
    // completion, about two seconds before it is loaded.
    int StoredLevel() const { return GameSettings::GetInt("current level"); }
};

TEST_F(GameControllerTest, PlaysALevelThroughBothStagesIntoTheNext) {
    BuildTwoLevels();
    EXPECT_EQ(GameController::CurrentState(), State::First);
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_FALSE(touch->isTouchActive);
    EXPECT_EQ(game->currentLevel, 1);
    EXPECT_EQ(GameController::FirstStageItemsAmount(), 2);
    EXPECT_EQ(GameController::SecondStageItemsAmount(), 1);
    // An interstitial is requested at each level start, so the number of these log lines also
    // tells how many starts there have been.
    EXPECT_EQ(log.Count(INTERSTITIAL), 1u);
    // Kept for the comparison at the end of the test, after the second level has started.
    const Color firstColour = itemMaterial->MainColor();
    EXPECT_NE(firstColour, Color::White()) << "a preset is applied at the start";
    ASSERT_FALSE(audio.Requests().empty());
    EXPECT_EQ(audio.Requests().front(), (AudioRequest{AudioRequestKind::PlayMusic, "theme", 1.0f}));

    GameController::OnTapPerformed();
    EXPECT_FALSE(GameController::WaitingForTap());
    EXPECT_TRUE(touch->isTouchActive);

    Absorb(1);
    // One of two items gives 1 / 2 = 0.5, and the stage must go on.
    EXPECT_FLOAT_EQ(firstBar->FillAmount(), 0.5f);
    EXPECT_EQ(GameController::CurrentState(), State::First);
    Absorb(1);
    EXPECT_FLOAT_EQ(firstBar->FillAmount(), 1.0f);
    EXPECT_EQ(GameController::CurrentState(), State::Changing);
    // The counter returns to 0 as the stage ends, so the second stage counts from nothing, while
    // the first bar stays full.
    EXPECT_EQ(game->currentItemsAbsorbed, 0);
    EXPECT_TRUE(game->firstStageCompleted);
    EXPECT_FALSE(touch->isTouchActive);

    // An assertion that stops the test, because everything below presumes the second stage.
    ASSERT_TRUE(FramesUntil(State::Second));
    EXPECT_TRUE(touch->isTouchActive);
    // The steering area moves along with the stage: 15.5 is also the z beyond which items count
    // for the second playground.
    EXPECT_FLOAT_EQ(touch->stageOffsetZ, 15.5f);

    Absorb(1);
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive);
    EXPECT_FLOAT_EQ(secondBar->FillAmount(), 1.0f);
    EXPECT_TRUE(levelCompletedPanel->ActiveSelf());
    EXPECT_FALSE(touch->isTouchActive);
    EXPECT_EQ(SoundsPlayed("won"), 1u);
    EXPECT_TRUE(log.Contains("LEVEL COMPLETED 1"));
    EXPECT_EQ(log.Count("Analytics [FirebaseLogger]: LogEvent: level_complete"), 1u);
    // The logged score agrees with the level stored for next time, here 2; when the last level
    // wraps to the first, the score is 1.
    EXPECT_TRUE(log.Contains("Analytics [kestrel-stats-sender]: SCORE 2 MULT 1"));
    EXPECT_EQ(StoredLevel(), 2);

    // The next level is due 2 s after completion. 1.9 s is 114 frames and still too early; the 0.2
    // s below adds 12, making 126 where 120 are needed.
    Wait(1.9f);
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive);
    Wait(0.2f);
    EXPECT_EQ(GameController::CurrentState(), State::First);
    EXPECT_EQ(game->currentLevel, 2);
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_FALSE(game->firstStageCompleted);
    EXPECT_FALSE(levelCompletedPanel->ActiveSelf());
    EXPECT_EQ(GameController::FirstStageItemsAmount(), 1);
    EXPECT_EQ(GameController::SecondStageItemsAmount(), 2);
    // The second request belongs to the start of level 2; the end of level 1 adds none of its own.
    EXPECT_EQ(log.Count(INTERSTITIAL), 2u);
    EXPECT_NE(itemMaterial->MainColor(), firstColour) << "each level start takes the next preset";
}

TEST_F(GameControllerTest, ItemsDuringTheTransitionSoundButDoNotCount) {
    BuildTwoLevels();
    GameController::OnTapPerformed();
    // Ends the first stage without any item being absorbed, so the counter is 0 when the
    // transition begins.
    GameController::SkipFirstStage();
    ASSERT_EQ(GameController::CurrentState(), State::Changing);

    // Half a second is well within the transition, as the state check after the obstacle confirms.
    Wait(0.5f);
    Absorb(3);
    EXPECT_EQ(game->currentItemsAbsorbed, 0);
    EXPECT_EQ(SoundsPlayed("absorbed"), 1u) << "three items in one frame, one sound per cooldown";
    // An obstacle ends a run only during a stage. Here it must leave the transition going, or the
    // hole would be stopped between the playgrounds.
    GameController::OnObstacleAbsorbed();
    EXPECT_EQ(GameController::CurrentState(), State::Changing);

    ASSERT_TRUE(FramesUntil(State::Second));
    Absorb(1);
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive) << "the second stage has one item";
}

// SKIP on the start menu ends the stage before any tap: the wait ends with it, and a tap that comes during
// the transition neither steers against it nor leaves the second stage waiting for a tap.
TEST_F(GameControllerTest, ATapAroundTheTransitionNeverSteersIt) {
    BuildTwoLevels();
    GameController::SkipFirstStage();
    ASSERT_EQ(GameController::CurrentState(), State::Changing);
    EXPECT_FALSE(GameController::WaitingForTap()) << "the skip ends the start menu's wait";
    GameController::OnTapPerformed();
    EXPECT_FALSE(touch->isTouchActive);
    // The clock limit keeps a transition that never finishes from hanging the test; the assertion
    // after the loop then reports it.
    while (GameController::CurrentState() == State::Changing && engine.Clock().gameTime < 10) {
        Frames(1);
        GameController::OnTapPerformed();
        // The frame just run may have begun the second stage, where steering is allowed, so the
        // state is read again before the flag is checked.
        if (GameController::CurrentState() == State::Changing) {
            ASSERT_FALSE(touch->isTouchActive);
        }
    }
    ASSERT_EQ(GameController::CurrentState(), State::Second);
    EXPECT_TRUE(touch->isTouchActive);
    EXPECT_FALSE(GameController::WaitingForTap());

    GameController::SkipFirstStage();
    EXPECT_EQ(GameController::CurrentState(), State::Second) << "only a first stage can be skipped";
    // The obstacle brings the state to GameNotActive, the other state in which a skip has to do
    // nothing.
    GameController::OnObstacleAbsorbed();
    GameController::SkipFirstStage();
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive);
}

// A finger held from the first stage through the whole transition: the second stage's steering starts a new
// drag where the finger is, so the hole does not jump by what the finger travelled meanwhile.
TEST_F(GameControllerTest, AFingerHeldThroughTheTransitionDoesNotMoveTheHole) {
    BuildTwoLevels();
    ScriptedPointer& pointer = ScriptedPointer::Install();
    GameController::OnTapPerformed();
    pointer.Press({540, 400});
    // One frame lets the steering see the press, so a drag is really under way when the stage
    // ends.
    Frames(1);
    GameController::SkipFirstStage();
    // The finger ends 360 further across and 300 further up. A drag still measured from the old
    // press point would show that distance as a jump of the hole.
    pointer.MoveTo({900, 700}, 20);
    ASSERT_TRUE(FramesUntil(State::Second));
    const Vector3 arrived = hole->transform().Position();
    // The finger rests during these frames, so any movement beyond rounding comes from the old
    // drag.
    Frames(3);
    EXPECT_NEAR(hole->transform().Position().x, arrived.x, 1e-4f);
    EXPECT_NEAR(hole->transform().Position().z, arrived.z, 1e-4f);
}

// The spheres along the path belong to no stage, also when the last of them lands after the second stage
// has begun.
TEST_F(GameControllerTest, PathSpheresCountForNoStageWheneverTheyFall) {
    BuildTwoLevels();
    GameController::OnTapPerformed();
    GameController::SkipFirstStage();
    ASSERT_TRUE(FramesUntil(State::Second));
    for (LevelItemBehaviour* item : ActiveItems()) {
        const float z = item->transform().Position().z;
        // Both ends of the band are included because 9.5 and 15.5 themselves belong to no stage.
        // The level's own item at z 12 lies in the band too and drops together with the spheres.
        if (z >= 9.5f && z <= 15.5f) item->transform().SetPosition({2.75f, -2, z});  // fallen into the hole
    }
    // The items have to notice their new height themselves, which takes a frame; no absorb event
    // is raised by hand here.
    Frames(1);
    EXPECT_EQ(game->currentItemsAbsorbed, 0);
    EXPECT_GT(SoundsPlayed("absorbed"), 0u) << "they still sound";
    Absorb(1);
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive) << "the second stage's one item ends it";
}

TEST_F(GameControllerTest, ItemsAfterAnObstacleCountTowardsTheStageOnceRevived) {
    // Three first-stage items leave one to absorb after the revive: one falls before the obstacle,
    // one while the run is over.
    AddLevel({Normal({1, 0, 2}), Normal({2, 0, 3}), Normal({3, 0, 4}), Normal({3, 0, 20})});
    BuildGame();
    GameController::OnTapPerformed();
    Absorb(1);
    GameController::OnObstacleAbsorbed();
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive);
    EXPECT_FALSE(touch->isTouchActive);
    EXPECT_EQ(SoundsPlayed("lost"), 1u);
    Wait(0.5f);
    Absorb(1);
    // The item is counted although the run is over. The counter says 2 of 3 while the bar still
    // shows 1 of 3; the two meet again after the revive.
    EXPECT_EQ(game->currentItemsAbsorbed, 2);
    EXPECT_NEAR(firstBar->FillAmount(), 1.0f / 3, 1e-6f) << "the bars hold still while the run is over";
    EXPECT_FLOAT_EQ(secondBar->FillAmount(), 0.0f);
    EXPECT_FALSE(log.Contains("LEVEL COMPLETED")) << "nor does a stage end";
    // A second obstacle half a second later must not restart the delay of the panel, which is 1 s
    // from the first one.
    GameController::OnObstacleAbsorbed();

    // 0.5 + 0.4 = 0.9 s after the first obstacle the panel is still hidden, and at 1.1 s it shows.
    // Had the second obstacle restarted the wait, it would be due only at 1.5 s.
    Wait(0.4f);
    EXPECT_FALSE(gameOverPanel->ActiveSelf());
    Wait(0.2f);
    EXPECT_TRUE(gameOverPanel->ActiveSelf());
    gameOverPanel->SetActive(false);  // as the continue button does

    AnswerRevive(true);
    EXPECT_EQ(GameController::CurrentState(), State::First);
    EXPECT_TRUE(game->reviveUsed);
    EXPECT_TRUE(touch->isTouchActive);
    EXPECT_FALSE(GameController::WaitingForTap());
    // The third of three items. The stage can end here only because the item that fell while the
    // run was over was kept.
    Absorb(1);
    EXPECT_FLOAT_EQ(firstBar->FillAmount(), 1.0f);
    EXPECT_EQ(GameController::CurrentState(), State::Changing);
}

TEST_F(GameControllerTest, AStageWhoseLastItemFellAfterTheObstacleEndsWithTheRevive) {
    AddLevel({Normal({1, 0, 2}), Normal({2, 0, 3}), Normal({3, 0, 20})});
    BuildGame();
    GameController::OnTapPerformed();
    Absorb(1);
    GameController::OnObstacleAbsorbed();
    Absorb(1);  // the stage's last item, while the run is over
    // Just past the 1 s delay of the panel.
    Wait(1.1f);
    ASSERT_TRUE(gameOverPanel->ActiveSelf());
    gameOverPanel->SetActive(false);

    AnswerRevive(true);
    // The count reached 2 of 2 while no stage could end, so the revive has to make the check
    // itself.
    EXPECT_EQ(GameController::CurrentState(), State::Changing) << "no item is left to end the stage later";
    EXPECT_FLOAT_EQ(firstBar->FillAmount(), 1.0f);
    EXPECT_EQ(game->currentItemsAbsorbed, 0);
}

TEST_F(GameControllerTest, ARevivedRunEndsByRestartingTheLevelWithoutThePanel) {
    BuildTwoLevels();
    GameController::OnTapPerformed();
    GameController::SkipFirstStage();
    ASSERT_TRUE(FramesUntil(State::Second));
    GameController::OnObstacleAbsorbed();
    Wait(1.1f);
    ASSERT_TRUE(gameOverPanel->ActiveSelf());
    gameOverPanel->SetActive(false);  // as the continue button does

    AnswerRevive(true);
    EXPECT_EQ(GameController::CurrentState(), State::Second) << "the revive resumes the stage it ended in";
    EXPECT_FLOAT_EQ(touch->stageOffsetZ, 15.5f);

    GameController::OnObstacleAbsorbed();
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive);
    // A run that has used its revive also waits 1 s, but then restarts the level where the first
    // end showed the panel: nothing yet at 0.9 s, restarted at 1.1 s.
    Wait(0.9f);
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive);
    Wait(0.2f);
    EXPECT_EQ(GameController::CurrentState(), State::First);
    EXPECT_TRUE(GameController::WaitingForTap());
    // The restart gives the revive back, so the new run may use one again.
    EXPECT_FALSE(game->reviveUsed);
    EXPECT_FALSE(game->firstStageCompleted);
    EXPECT_FALSE(gameOverPanel->ActiveSelf());
    EXPECT_EQ(game->currentLevel, 1);
    // One request from the first start and one from the restart; resuming after the revive asks
    // for none.
    EXPECT_EQ(log.Count(INTERSTITIAL), 2u);
}

TEST_F(GameControllerTest, AReviveWithoutRewardRestartsTheLevel) {
    BuildTwoLevels();
    GameController::OnTapPerformed();
    Absorb(1);
    GameController::OnObstacleAbsorbed();
    Wait(1.1f);

    // No ad network answers in this scene, so no rewarded video is ready: continue ends in a restart.
    GameController::OnReviveUsed();
    EXPECT_TRUE(log.Contains("no rewarded video is ready; the revive is declined"));
    EXPECT_FALSE(log.Contains("### [ADS]: Show RewardedVideo..."));
    // The restart happens within the call, with no frame in between.
    EXPECT_EQ(GameController::CurrentState(), State::First);
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_EQ(game->currentItemsAbsorbed, 0);
    EXPECT_FALSE(game->reviveUsed);
    EXPECT_FLOAT_EQ(firstBar->FillAmount(), 0.0f);
    EXPECT_EQ(StoredLevel(), 1);
}

TEST_F(GameControllerTest, ObstaclesOutsideAStageChangeNothing) {
    BuildTwoLevels();
    GameController::OnTapPerformed();
    GameController::OnObstacleAbsorbed();
    GameController::OnObstacleAbsorbed();  // the same frame: the run is already over
    EXPECT_EQ(SoundsPlayed("lost"), 1u);
    // Enough for the panel of the first obstacle, due after 1 s.
    Wait(1.1f);
    EXPECT_TRUE(gameOverPanel->ActiveSelf());
    Wait(1.0f);
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive) << "no second follow-up was scheduled";
    // Still only the request of the first start: no restart took place behind the panel.
    EXPECT_EQ(log.Count(INTERSTITIAL), 1u);
}

TEST_F(GameControllerTest, TheStoredLevelIsCheckedAndTheButtonsWrap) {
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 20})});
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 20})});
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 20})});
    // Level 7 of 3 is out of range. It has to be set before the build, which reads it, falls back
    // to level 1 and writes the corrected value back.
    GameSettings::SetInt("current level", 7);
    BuildGame();
    EXPECT_EQ(game->currentLevel, 1);
    EXPECT_EQ(StoredLevel(), 1);
    // The setting reaches the preferences as text, under its name with the prefix "settings_".
    EXPECT_EQ(Prefs::GetString("settings_current level"), "1");

    // One button press: the level expected to be both loaded and stored afterwards, and whether
    // steering is on.
    struct Press {
        void (*button)();
        int expected;
        bool steeringAfter;
    };
    // The presses build on one another from level 1: back wraps to 3, then 2; forward gives 3,
    // wraps to 1, then 2; the last returns to 1. Changing the order changes the expected levels.
    const Press presses[] = {
        {&GameController::LoadPrevLevel, 3, false}, {&GameController::LoadPrevLevel, 2, false},
        {&GameController::LoadNextLevel, 3, false}, {&GameController::LoadNextLevel, 1, false},
        {&GameController::LoadNextLevel, 2, false}, {&GameController::LoadFirstLevel, 1, true},
    };
    for (const Press& press : presses) {
        // The tap ends the wait and turns steering on before each press, so the checks below show
        // what the button did and not what the previous round left.
        GameController::OnTapPerformed();
        press.button();
        EXPECT_EQ(game->currentLevel, press.expected);
        EXPECT_EQ(StoredLevel(), press.expected);
        EXPECT_TRUE(GameController::WaitingForTap());
        EXPECT_EQ(touch->isTouchActive, press.steeringAfter);
    }
}

TEST_F(GameControllerTest, CompletingTheLastLevelWrapsToTheFirst) {
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 20})});
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 20})});
    // Set before the build, since the starting level is read there.
    GameSettings::SetInt("current level", 2);
    BuildGame();
    ASSERT_EQ(game->currentLevel, 2);
    GameController::OnTapPerformed();
    GameController::OnItemAbsorbed();
    ASSERT_TRUE(FramesUntil(State::Second));
    GameController::OnItemAbsorbed();
    EXPECT_TRUE(log.Contains("LEVEL COMPLETED 2"));
    EXPECT_TRUE(log.Contains("Analytics [kestrel-stats-sender]: SCORE 1 MULT 1"));
    // The wrap is stored at completion already, while level 2 is still the one on screen.
    EXPECT_EQ(StoredLevel(), 1);
    Wait(2.1f);
    EXPECT_EQ(game->currentLevel, 1);
}

TEST_F(GameControllerTest, NoAdsRequestsNoInterstitialAtAnyStart) {
    // Has to precede the build, because the first level start would already make a request.
    GameSettings::SetBool("no_ads", true);
    AddLevel({Normal({1, 0, 2}), Normal({3, 0, 20})});
    BuildGame();
    GameController::OnTapPerformed();
    GameController::OnObstacleAbsorbed();
    Wait(1.1f);
    GameController::OnGameOverPanelClosed();  // restart
    GameController::OnTapPerformed();
    GameController::OnItemAbsorbed();
    ASSERT_TRUE(FramesUntil(State::Second));
    GameController::OnItemAbsorbed();
    Wait(2.1f);  // next level
    EXPECT_EQ(GameController::CurrentState(), State::First);
    // Covers three starts: the build, the restart from the panel and the next level.
    EXPECT_EQ(log.Count(INTERSTITIAL), 0u);
}

TEST_F(GameControllerTest, TheItemSoundKeepsItsCooldown) {
    // Five first-stage items, so that the four absorbed below do not complete the stage, which
    // would reset the counter checked at the end.
    AddLevel({Normal({1, 0, 2}), Normal({1, 0, 3}), Normal({1, 0, 4}), Normal({1, 0, 5}), Normal({1, 0, 6}),
              Normal({3, 0, 20})});
    BuildGame();
    GameController::OnTapPerformed();
    // Two in one frame: the first sounds and starts the cooldown, the second is silent.
    Absorb(2);
    Wait(0.05f);
    Absorb(1);
    EXPECT_EQ(SoundsPlayed("absorbed"), 1u);
    // 0.12 s after the first sound: the silent item in between must not have restarted the 0.1 s wait.
    Wait(0.07f);
    Absorb(1);
    EXPECT_EQ(SoundsPlayed("absorbed"), 2u);
    EXPECT_EQ(game->currentItemsAbsorbed, 4) << "every item counts, whether it sounds or not";
}

TEST_F(GameControllerTest, OperationsWithoutAGameControllerLogAndReturn) {
    GameController::OnItemAbsorbed();
    GameController::OnObstacleAbsorbed();
    GameController::OnTapPerformed();
    GameController::LoadNextLevel();
    GameController::SetFirstStageItemsAmount(3);
    EXPECT_EQ(GameController::CurrentState(), State::GameNotActive);
    EXPECT_EQ(GameController::FirstStageItemsAmount(), 0);
    // Five of the calls above act and each logs once; the two that only read return their defaults
    // in silence.
    EXPECT_EQ(log.Count("GameController: no GameController in the scene"), 5u);
}

}  // namespace
