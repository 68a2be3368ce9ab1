#pragma once
// The spine of a game: the level state, level starts, item counts, the stage change, game over, the one
// revive of a run, and the stored progress.
#include <limits>
#include <string>
#include <string_view>

#include "core/GameAssets.h"
#include "platform/engine/Component.h"

class GameController : public Copyable<GameController> {
public:
    enum class LevelState { First = 0, Second = 1, Changing = 2, GameNotActive = 3 };

    static inline Ref<GameController> instance;

    // Authored.
    const AudioSettings* audioSettings = nullptr;
    const GameSettingsAsset* gameSettings = nullptr;

    LevelState levelState = LevelState::First;
    int firstStageItemsAmount = 0;
    int secondStageItemsAmount = 0;
    bool waitingForTap = false;
    bool firstStageCompleted = false;
    bool reviveUsed = false;
    int currentLevel = 1;
    int currentItemsAbsorbed = 0;
    float soundTime = std::numeric_limits<float>::lowest();

    // The properties read quietly without a game controller (others poll them every frame): no state is
    // played, no items are counted, no tap is awaited. The operations log an error instead.
    static LevelState CurrentState();
    static int FirstStageItemsAmount();
    static void SetFirstStageItemsAmount(int amount);
    static int SecondStageItemsAmount();
    static void SetSecondStageItemsAmount(int amount);
    static bool WaitingForTap();
    static float ReviveCountDownTime();

    void StartGame();
    int GetCurrentLevelNumber();
    static void OnTapPerformed();
    static void OnItemAbsorbed();
    // An item that counts for no stage (the spheres along the path): it only sounds.
    static void OnUncountedItemAbsorbed();
    static void OnObstacleAbsorbed();
    void OnFirstStageCompleted();
    static void OnSecondStageReached();
    void LevelComplete();
    void GameOver();
    static void OnReviveUsed();
    static void OnGameOverPanelClosed();
    static void LoadFirstLevel();
    static void LoadPrevLevel();
    static void LoadNextLevel();
    static void ChangeColorPreset();
    static void SkipFirstStage();
    // The answer of the revive's rewarded video: with a reward the run goes on, without one it restarts.
    void OnReviveRewarded(bool hasReward);

    void Awake() override;
    void Start() override;

private:
    void PlayAbsorbedSound();
    void EndWaitingForTap();
    // Moves the bar of the current stage and ends the stage once its items are all in.
    void UpdateStageProgress();
    const AudioSettings& Sounds() const;
};

std::string_view ToString(GameController::LevelState state);
