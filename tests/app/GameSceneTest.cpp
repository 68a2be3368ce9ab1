// The scene assembled from the shipped content is wired as the game expects before anyone taps.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/GameScene.h"
#include "app/ReflectedClasses.h"
#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "core/LevelController.h"
#include "core/LevelItemBehaviour.h"
#include "core/PauseMenu.h"
#include "core/UIController.h"
#include "ground/GroundGenerator.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/engine/Time.h"
#include "platform/framework/Audio.h"
#include "platform/framework/ObjectPool.h"
#include "platform/input/ScriptedControls.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/GameSettings.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEventSystem.h"
#include "services/FirebaseRemoteConfigController.h"
#include "support/EngineTest.h"
#include "support/InMemorySettings.h"
#include "support/ShippedContent.h"
#include "util/Reflection.h"

namespace {

class GameSceneTest : public EngineTest {
protected:
    GameSceneTest() {
        Audio::SetBackend(&silence);
        LoadedContent loaded = LoadGameContent(ShippedContentDir());
        scene.content = std::move(loaded.content);
        pointer = &ScriptedPointer::Install();
    }
    ~GameSceneTest() override {
        // The stats sender asks for the advertising identifier, whose answer reads the store.
        Device::WaitForAnswers();
        Audio::SetBackend(nullptr);
    }

    bool FramesUntilSecondStage() {
        for (int frame = 0; frame < 600; ++frame, Frames(1))
            if (GameController::CurrentState() == GameController::LevelState::Second) return true;
        return false;
    }

    InMemorySettings settings;
    ScriptedPointer* pointer = nullptr;
    NullAudioBackend silence;
    GameScene scene;
};

TEST_F(GameSceneTest, StartsTheStoredLevelAndWaitsForATap) {
    // Stored before LoadScene so that the starting scene meets the out-of-range number; the
    // fallback expected below is level 1.
    GameSettings::SetInt("current level", 99);  // more than the levels there are
    engine.LoadScene([&] { BuildGameScene(scene); });
    Frames(2);

    EXPECT_EQ(GameController::CurrentState(), GameController::LevelState::First);
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_EQ(GameSettings::GetInt("current level"), 1);  // replaced and written back
    // The expected amount is counted from the content instead of written as a number, so
    // regenerated levels do not break the test. Each comparison adds 0 or 1, and the bound is
    // strict: a normal item at z 9.49 adds 1, one at 9.5 adds 0. The first level is the right one
    // to count because the stored 99 falls back to 1.
    int firstStage = 0;
    for (const auto& p : scene.content.levels.levels.front().items)
        firstStage += p.type == ItemKind::Normal && p.position.z < 9.5f;
    EXPECT_EQ(GameController::FirstStageItemsAmount(), firstStage);
    // Every shape has its pool, in shape order, and the initialiser filled the database's lookup.
    ASSERT_EQ(LevelController::instance->itemsPools.size(), 4u);
    // The size assertion above ends the test on a mismatch, so index 1 exists here.
    EXPECT_EQ(LevelController::instance->itemsPools[1]->Name(), "Sphere");
    EXPECT_EQ(scene.itemsDatabase.itemsLink.size(), 4u);
    // The hole stands at its start with the opening cut under it, and nothing is in the log's error lines.
    Vector3 hole = HoleBehabiour::Transform().Position();
    EXPECT_NEAR(hole.x, 2.75f, 1e-5f);
    EXPECT_NEAR(hole.z, 0.6f, 1e-5f);
    EXPECT_NE(GroundGenerator::instance, nullptr);
    for (const LogLine& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(GameSceneTest, ObstaclesAndOnlyObstaclesCarryTheirMark) {
    // Looks for the first level with an obstacle. Level numbers start at 1 and the vector at 0,
    // hence level - 1: if the first obstacle is in levels[2], the loop ends with level 3. With no
    // obstacle anywhere it stops at the last level, and the obstacle count at the end of the test
    // fails.
    int level = 1;
    while (level < scene.content.levels.LevelsAmount() &&
           std::ranges::none_of(scene.content.levels.levels[level - 1].items,
                                [](const auto& p) { return p.type == ItemKind::Obstacle; }))
        ++level;
    GameSettings::SetInt("current level", level);
    engine.LoadScene([&] { BuildGameScene(scene); });
    Frames(2);
    int obstacles = 0, items = 0;
    for (LevelItemBehaviour* item : engine.FindObjectsOfType<LevelItemBehaviour>()) {
        // An assertion, because the next lines dereference the mark.
        ASSERT_NE(item->obstacleMark, nullptr) << item->Name();
        EXPECT_EQ(&item->obstacleMark->transform().Parent()->gameObject(), &item->gameObject())
            << "a copy shows its own mark, not its template's";
        const bool obstacle = item->type == ItemKind::Obstacle;
        EXPECT_EQ(item->obstacleMark->ActiveSelf(), obstacle) << item->Name();
        (obstacle ? obstacles : items) += 1;
    }
    // Without these two counts the loop would also pass on a scene with no items, or with items of
    // one kind.
    EXPECT_GT(obstacles, 0);
    EXPECT_GT(items, 0);
}

TEST_F(GameSceneTest, TheManagersAndTheControllerAreReachedByName) {
    // Comes before the lookups by class name further down, which expect to find both classes.
    RegisterReflectedClasses();
    engine.LoadScene([&] { BuildGameScene(scene); });
    Frames(2);
    const ReflectedType* game = ReflectionHelper::FindClass("GameController");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(ReflectionHelper::FindClassObject("GameController"), GameController::instance.Get());
    EXPECT_EQ(ReflectionHelper::GetStaticPropValue<GameController::LevelState>(*game, "CurrentState"),
              GameController::LevelState::First);
    // Nothing was stored in this test's fresh settings, so the level is expected to start at 1.
    EXPECT_EQ(ReflectionHelperExtension::GetFieldValue<int>(*GameController::instance.Get(), "currentLevel"),
              1);
    const ReflectedType* remote = ReflectionHelper::FindClass("FirebaseRemoteConfigController");
    ASSERT_NE(remote, nullptr);
    auto* controller =
        ReflectionHelper::GetStaticPropValue<FirebaseRemoteConfigController*>(*remote, "instance");
    ASSERT_NE(controller, nullptr);
    // Compared with the content's own size, so adding a default to the content needs no change
    // here.
    EXPECT_EQ(controller->settings.defaultData.size(), scene.content.remoteConfig.defaultData.size())
        << "the scene's controller, with its authored defaults";
    EXPECT_FALSE(ReflectionHelperExtension::GetPropertyValue<bool>(*controller, "isUpdated"));
}

// SKIP from the keyboard, then NEXT clicked while the menu still sinks away. The next level's menu must stay
// and start that level on the next confirm.
TEST_F(GameSceneTest, NextAfterSkipLeavesTheNextLevelWaitingOnItsShownMenu) {
    scene.developerRow = true;
    ConsentPlugin::SetRunAnswers(ConsentAnswers{});  // no consent dialog over the menu
    engine.LoadScene([&] { BuildGameScene(scene); });
    Frames(2);
    FocusGroup* menu = scene.screens.controller->menuPanel->GetComponent<FocusGroup>();
    ScriptedControls& keys = ScriptedControls::Install();
    menu->Focus(scene.screens.nextStageButton);
    keys.Press(ScriptedControls::Key::Confirm);
    Frames(3);
    ASSERT_EQ(GameController::CurrentState(), GameController::LevelState::Changing);
    // The sinking menu takes no keys any more, but the mouse still reaches its buttons.
    keys.Press(ScriptedControls::Key::Confirm);
    Frames(1);
    EXPECT_EQ(GameController::instance->currentLevel, 1);
    pointer
        ->Press(
            scene.screens.nextLevelButton->gameObject().GetComponent<RectTransform>()->ScreenRect().Center())
        .Release();
    Frames(60);  // past the end of the hide that SKIP started

    EXPECT_EQ(GameController::instance->currentLevel, 2);
    EXPECT_TRUE(GameController::WaitingForTap());
    EXPECT_TRUE(scene.screens.controller->menuPanel->ActiveSelf());
    menu->Focus(nullptr);
    keys.Press(ScriptedControls::Key::Confirm).Hold({1, 0}, 30);
    Frames(32);
    EXPECT_FALSE(GameController::WaitingForTap());
    EXPECT_GT(HoleBehabiour::Transform().Position().x, 2.75f + 0.1f) << "the level is played";
    ConsentPlugin::SetRunAnswers(std::nullopt);
}

// Esc during play stops the game under the pause panel and Esc again goes on where it stopped; the window
// losing the focus pauses too, but never over the start menu or the stage transition, where it waits.
TEST_F(GameSceneTest, EscOrALostFocusPausesPlayAndEscResumesIt) {
    using Key = ScriptedControls::Key;
    ConsentPlugin::SetRunAnswers(ConsentAnswers{});
    engine.LoadScene([&] { BuildGameScene(scene); });
    Frames(2);
    PauseMenu& pause = *scene.screens.pauseMenu;
    ScriptedControls& keys = ScriptedControls::Install();
    auto play = [&] {
        while (!keys.Finished()) Frames(1);
    };
    keys.Press(Key::Escape).Press(Key::Back);  // the quit question, answered no
    play();
    engine.SendApplicationPause(true);
    Frames(2);
    EXPECT_FALSE(pause.IsPaused()) << "the start menu is no place to pause";

    keys.Press(Key::Confirm).Hold({1, 0}, 10);
    play();
    keys.Press(Key::Escape).Hold({1, 0}, 20);
    play();
    ASSERT_TRUE(pause.IsPaused());
    EXPECT_EQ(Time::TimeScale(), 0.0f);
    EXPECT_TRUE(Audio::Paused());
    const Vector3 stopped = HoleBehabiour::Transform().Position();
    EXPECT_EQ(Engine::Current().System<UiEventSystem>().FocusedButton(), scene.screens.resumeButton);
    Frames(30);
    EXPECT_GT(scene.screens.resumeButton->gameObject().GetComponent<Image>()->GetColor().a, 0.9f)
        << "the panel shows, though time stands still";
    keys.Press(Key::Escape);
    play();
    EXPECT_FALSE(pause.IsPaused()) << "Esc again resumes, and does not pause again";
    EXPECT_EQ(Time::TimeScale(), 1.0f);
    EXPECT_FALSE(Audio::Paused());
    EXPECT_EQ(HoleBehabiour::Transform().Position(), stopped) << "nothing moved while paused";
    keys.Hold({1, 0}, 10);
    play();
    EXPECT_GT(HoleBehabiour::Transform().Position().x, stopped.x);

    // Lost focus during the transition: the pause waits for the second stage.
    GameController::SkipFirstStage();
    engine.SendApplicationPause(true);
    Frames(2);
    EXPECT_FALSE(pause.IsPaused());
    engine.SendApplicationPause(false);
    ASSERT_TRUE(FramesUntilSecondStage());
    Frames(1);
    EXPECT_TRUE(pause.IsPaused());
    keys.Press(Key::Confirm);  // RESUME is focused
    play();
    EXPECT_FALSE(pause.IsPaused());
    ConsentPlugin::SetRunAnswers(std::nullopt);
}

}  // namespace
