#pragma once
// The desktop's pause, beside the phone's screens: Esc or a pad's start button during play, or the window
// losing the focus, stop the game (time scale 0, no sound) under a small panel with RESUME and the quit
// question; Esc again or RESUME go on exactly where it stopped. A pause asked for while anything else holds
// the player (the start menu, a panel, an ad, a dialog, the stage transition, an ad break that stopped
// time) waits until that is over, so it never lands on top of them.
#include "platform/engine/Component.h"

class GameObject;

class PauseMenu : public Copyable<PauseMenu> {
public:
    static inline Ref<PauseMenu> instance;

    // Authored: the panel shown while paused (with RESUME focused, back bound to Resume).
    GameObject* pausePanel = nullptr;

    bool IsPaused() const { return _paused; }
    void RequestPause();
    void Resume();

    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;

private:
    static bool PlayerIsPlaying();

    bool _requested = false;
    bool _paused = false;
    float _timeScale = 1;
    // The Esc that resumed (the keys answer before the frame calls) is also a pause press; it must not
    // pause again.
    bool _justResumed = false;
};
