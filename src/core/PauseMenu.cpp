#include "core/PauseMenu.h"

#include <utility>

#include "core/GameController.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/framework/Audio.h"
#include "platform/input/Input.h"
#include "platform/ui/UiEventSystem.h"

void PauseMenu::Awake() {
    instance = this;
    if (pausePanel != nullptr) pausePanel->SetActive(false);
}

bool PauseMenu::PlayerIsPlaying() {
    using State = GameController::LevelState;
    const State state = GameController::CurrentState();
    if (state != State::First && state != State::Second) return false;
    if (GameController::WaitingForTap() || Time::TimeScale() == 0) return false;
    // Every panel, ad and dialog that holds the player answers keys through a focus group.
    UiEventSystem* events = Engine::Current().FindSystem<UiEventSystem>();
    return events == nullptr || events->TopFocusGroup() == nullptr;
}

void PauseMenu::RequestPause() {
    if (!_paused) _requested = true;
}

void PauseMenu::Resume() {
    if (!_paused) return;
    _paused = false;
    _justResumed = true;
    Time::SetTimeScale(_timeScale);
    Audio::SetPaused(false);
    if (pausePanel != nullptr) pausePanel->SetActive(false);
}

void PauseMenu::OnApplicationPause(bool paused) {
    if (paused) RequestPause();
}

void PauseMenu::Update() {
    const bool justResumed = std::exchange(_justResumed, false);
    if (Input::Controls().pause && !_paused && !justResumed) RequestPause();
    if (!_requested) return;
    // A request not yet served lapses when play stops anyway (the run ends, the menu waits for a tap): the
    // next level must not begin paused.
    if (GameController::CurrentState() == GameController::LevelState::GameNotActive ||
        GameController::WaitingForTap())
        _requested = false;
    if (!_requested || !PlayerIsPlaying()) return;
    _requested = false;
    _paused = true;
    _timeScale = Time::TimeScale();
    Time::SetTimeScale(0);
    Audio::SetPaused(true);
    if (pausePanel != nullptr) pausePanel->SetActive(true);
}
