#include "core/GameController.h"

#include <algorithm>
#include <map>
#include <string>

#include "ads/AdNetworksManager.h"
#include "core/CameraController.h"
#include "core/ColorsController.h"
#include "core/LevelController.h"
#include "core/TouchController.h"
#include "core/UIController.h"
#include "ground/GroundGenerator.h"
#include "platform/engine/Time.h"
#include "platform/framework/Audio.h"
#include "platform/framework/DelayedCalls.h"
#include "platform/storage/GameSettings.h"
#include "services/FirebaseLogger.h"
#include "services/NetworkStatsSender.h"
#include "util/SceneRole.h"

namespace {

constexpr std::string_view SELF = "GameController";
constexpr std::string_view CURRENT_LEVEL_KEY = "current level";
constexpr std::string_view NO_ADS_KEY = "no_ads";
constexpr float AFTER_OBSTACLE_DELAY = 1.0f;
constexpr float NEXT_LEVEL_DELAY = 2.0f;

// Without the authored asset the game plays silently rather than not at all.
const AudioSettings SILENT_AUDIO{};

GameController* Self() {
    return SceneRole(GameController::instance, SELF);
}

void ActivateTouch() {
    if (TouchController* touch = SceneRole(TouchController::instance, SELF)) touch->Activate();
}

void DeactivateTouch() {
    if (TouchController* touch = SceneRole(TouchController::instance, SELF)) touch->Deactivate();
}

UIController* Screens() {
    return SceneRole(UIController::instance, SELF);
}

CameraController* CameraRig() {
    return SceneRole(CameraController::instance, SELF);
}

}  // namespace

std::string_view ToString(GameController::LevelState state) {
    switch (state) {
        case GameController::LevelState::First:
            return "First";
        case GameController::LevelState::Second:
            return "Second";
        case GameController::LevelState::Changing:
            return "Changing";
        case GameController::LevelState::GameNotActive:
            return "GameNotActive";
    }
    return "Unknown";
}

GameController::LevelState GameController::CurrentState() {
    const GameController* self = instance.Get();
    return self != nullptr ? self->levelState : LevelState::GameNotActive;
}

int GameController::FirstStageItemsAmount() {
    const GameController* self = instance.Get();
    return self != nullptr ? self->firstStageItemsAmount : 0;
}

void GameController::SetFirstStageItemsAmount(int amount) {
    if (GameController* self = Self()) self->firstStageItemsAmount = amount;
}

int GameController::SecondStageItemsAmount() {
    const GameController* self = instance.Get();
    return self != nullptr ? self->secondStageItemsAmount : 0;
}

void GameController::SetSecondStageItemsAmount(int amount) {
    if (GameController* self = Self()) self->secondStageItemsAmount = amount;
}

bool GameController::WaitingForTap() {
    const GameController* self = instance.Get();
    return self != nullptr && self->waitingForTap;
}

float GameController::ReviveCountDownTime() {
    const GameController* self = instance.Get();
    if (self == nullptr || self->gameSettings == nullptr) {
        Debug::LogError("GameController: no game settings; the revive countdown takes its default");
        return GameSettingsAsset{}.reviveCountDownTime;
    }
    return self->gameSettings->reviveCountDownTime;
}

void GameController::Awake() {
    instance = this;
}

void GameController::Start() {
    if (audioSettings == nullptr) Debug::LogError("GameController: no audio settings; the game is silent");
    if (gameSettings == nullptr) Debug::LogError("GameController: no game settings; defaults are used");
    Audio::PlayRandomMusic();
    StartGame();
}

const AudioSettings& GameController::Sounds() const {
    return audioSettings != nullptr ? *audioSettings : SILENT_AUDIO;
}

void GameController::StartGame() {
    if (!GameSettings::GetBool(NO_ADS_KEY))
        if (AdNetworksManager* ads = AdNetworksManager::instance()) ads->ShowInterstitial();
    firstStageCompleted = false;
    reviveUsed = false;
    currentItemsAbsorbed = 0;
    currentLevel = GetCurrentLevelNumber();
    levelState = LevelState::First;
    if (LevelController* levels = SceneRole(LevelController::instance, SELF)) levels->LoadLevel(currentLevel);
    if (UIController* screens = Screens()) screens->InitLevel(currentLevel);
    if (CameraController* rig = CameraRig()) rig->InitCameraOnFirstStage();
    ColorsController::SetRandomPreset();
    GroundGenerator::InitPlayground();
    waitingForTap = true;
}

int GameController::GetCurrentLevelNumber() {
    const int stored = GameSettings::GetInt(CURRENT_LEVEL_KEY);
    if (stored >= 1 && stored <= LevelController::LevelsAmount()) return stored;
    GameSettings::SetInt(CURRENT_LEVEL_KEY, 1);
    return 1;
}

void GameController::EndWaitingForTap() {
    waitingForTap = false;
    if (UIController* screens = Screens()) screens->HideMenu();
}

void GameController::OnTapPerformed() {
    GameController* self = Self();
    if (self == nullptr || !self->waitingForTap) return;
    self->EndWaitingForTap();
    // Only the first stage is steered from the start menu; a tap that lands during the transition (after
    // SKIP) must not steer against the hole being carried, nor in a run that has already ended.
    if (self->levelState == LevelState::First) ActivateTouch();
}

void GameController::PlayAbsorbedSound() {
    const AudioSettings& sounds = Sounds();
    if (Time::GameTime() < soundTime + sounds.soundCooldown) return;
    Audio::PlaySound(sounds.itemAbsorbedClip, 1.0f);
    soundTime = Time::GameTime();
}

void GameController::OnUncountedItemAbsorbed() {
    if (GameController* self = Self()) self->PlayAbsorbedSound();
}

void GameController::OnItemAbsorbed() {
    GameController* self = Self();
    if (self == nullptr) return;
    self->PlayAbsorbedSound();
    // Items that fall while the hole is carried to the second playground belong to no stage.
    if (self->levelState == LevelState::Changing) return;
    ++self->currentItemsAbsorbed;
    // Counted while the game-over panel is up, so a revive carries them over.
    if (self->levelState == LevelState::GameNotActive) return;
    self->UpdateStageProgress();
}

void GameController::UpdateStageProgress() {
    const bool first = levelState == LevelState::First;
    const int stageAmount = first ? firstStageItemsAmount : secondStageItemsAmount;
    // A stage without counted items is complete with its first absorbed item, so its bar is full.
    const float progress =
        stageAmount > 0 ? static_cast<float>(currentItemsAbsorbed) / static_cast<float>(stageAmount) : 1.0f;
    if (UIController* screens = Screens()) {
        screens->UpdateLevelProgress(levelState, progress);
        screens->ShowStageCount(levelState, std::min(currentItemsAbsorbed, stageAmount), stageAmount);
    }

    if (currentItemsAbsorbed < stageAmount) return;
    if (first) {
        OnFirstStageCompleted();
        currentItemsAbsorbed = 0;
    } else {
        LevelComplete();
    }
}

void GameController::OnFirstStageCompleted() {
    // The stage may end before the first tap (SKIP on the start menu); the second stage must not begin
    // with the menu still waiting for it.
    if (waitingForTap) EndWaitingForTap();
    firstStageCompleted = true;
    levelState = LevelState::Changing;
    if (LevelController* levels = SceneRole(LevelController::instance, SELF)) levels->OnFirstStageCompleted();
}

void GameController::OnSecondStageReached() {
    GameController* self = Self();
    if (self == nullptr) return;
    self->levelState = LevelState::Second;
    ActivateTouch();
}

void GameController::OnObstacleAbsorbed() {
    GameController* self = Self();
    if (self == nullptr) return;
    if (self->levelState != LevelState::First && self->levelState != LevelState::Second) return;
    Audio::PlaySound(self->Sounds().gameOverClip, 1.0f);
    self->levelState = LevelState::GameNotActive;
    DeactivateTouch();
    if (CameraController* rig = CameraRig()) rig->ShakeCamera();
    // Decided now: a revive granted within the next second must not turn this run's end into an offer.
    if (self->reviveUsed)
        DelayedCalls::Schedule(
            AFTER_OBSTACLE_DELAY, [self] { self->StartGame(); }, self);
    else
        DelayedCalls::Schedule(
            AFTER_OBSTACLE_DELAY, [self] { self->GameOver(); }, self);
}

void GameController::GameOver() {
    DeactivateTouch();
    if (UIController* screens = Screens()) screens->ShowGameOverPanel(currentLevel);
}

void GameController::OnReviveUsed() {
    GameController* self = Self();
    if (self == nullptr) return;
    AdNetworksManager* ads = AdNetworksManager::instance();
    if (ads == nullptr) {
        Debug::LogError("GameController: no ads manager; the revive is declined");
        OnGameOverPanelClosed();
        return;
    }
    // The ads layer drops a request it cannot serve without answering; with the panel gone the run would
    // never end, so an ad that is not ready now declines the revive.
    if (!ads->IsRewardedVideoReady("")) {
        Debug::LogWarning("GameController: no rewarded video is ready; the revive is declined");
        OnGameOverPanelClosed();
        return;
    }
    // The answer may come after a scene reload, when this controller is gone.
    ads->ShowRewardedVideo(
        [controller = Ref<GameController>(self)](bool hasReward) {
            if (GameController* live = controller.Get()) live->OnReviveRewarded(hasReward);
        },
        "", false, "", {});
}

void GameController::OnReviveRewarded(bool hasReward) {
    if (!hasReward) {
        OnGameOverPanelClosed();
        return;
    }
    reviveUsed = true;
    levelState = firstStageCompleted ? LevelState::Second : LevelState::First;
    ActivateTouch();
    // The stage's last items may have fallen while the run was over: they count now.
    if (currentItemsAbsorbed > 0) UpdateStageProgress();
}

void GameController::OnGameOverPanelClosed() {
    if (GameController* self = Self()) self->StartGame();
}

void GameController::LevelComplete() {
    Audio::PlaySound(Sounds().gameWinClip, 1.0f);
    levelState = LevelState::GameNotActive;
    DeactivateTouch();
    if (UIController* screens = Screens()) screens->ShowLevelCompletedPanel();
    const std::string completed = std::to_string(currentLevel);
    Debug::Log("LEVEL COMPLETED " + completed);
    if (FirebaseLogger* analytics = FirebaseLogger::instance())
        analytics->SubmitCustomStats({{"level_number", completed}}, "level_complete");
    ++currentLevel;
    if (currentLevel > LevelController::LevelsAmount()) currentLevel = 1;
    GameSettings::SetInt(CURRENT_LEVEL_KEY, currentLevel);
    if (NetworkStatsSender* stats = NetworkStatsSender::instance()) stats->SubmitScore(currentLevel, true);
    DelayedCalls::Schedule(
        NEXT_LEVEL_DELAY, [this] { StartGame(); }, this);
}

void GameController::LoadFirstLevel() {
    GameController* self = Self();
    if (self == nullptr) return;
    GameSettings::SetInt(CURRENT_LEVEL_KEY, 1);
    self->StartGame();
}

void GameController::LoadPrevLevel() {
    GameController* self = Self();
    if (self == nullptr) return;
    int level = self->currentLevel - 1;
    if (level <= 0) level = LevelController::LevelsAmount();
    DeactivateTouch();
    GameSettings::SetInt(CURRENT_LEVEL_KEY, level);
    self->StartGame();
}

void GameController::LoadNextLevel() {
    GameController* self = Self();
    if (self == nullptr) return;
    int level = self->currentLevel + 1;
    if (level > LevelController::LevelsAmount()) level = 1;
    DeactivateTouch();
    GameSettings::SetInt(CURRENT_LEVEL_KEY, level);
    self->StartGame();
}

void GameController::ChangeColorPreset() {
    ColorsController::SetRandomPreset();
}

void GameController::SkipFirstStage() {
    GameController* self = Self();
    // Only a first stage can be skipped: during the transition a second press would start another one, and
    // after a run has ended the transition would switch steering on under the game-over panel.
    if (self != nullptr && self->levelState == LevelState::First) self->OnFirstStageCompleted();
}
