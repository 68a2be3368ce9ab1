#pragma once
// The game's screens as scene objects: one portrait canvas with the level header, the start menu, the
// level-completed, game-over, settings and quit panels, every UIController reference wired. The menu and
// the panels with buttons answer keys and pads too.
#include "core/GameAssets.h"

class Button;
class GameObject;
class UIController;

struct ScreensSettings {
    const AudioSettings* audioSettings = nullptr;  // decides which audio switches the settings panel offers
    int sortingOrder = 0;
    float menuHideSeconds = 0.35f;    // the start menu's slide and fade after the first tap
    float celebrationSeconds = 1.5f;  // how long the level-completed celebration stays
    // The testing aids (level, colour and skip buttons) in a row of their own on the start menu, for
    // developers and QA; players never see them.
    bool developerRow = false;
};

// What callers and tests reach for; everything else is found through `controller`'s references.
class PauseMenu;

struct ScreensLayout {
    GameObject* root = nullptr;  // holds the canvas and the UIController
    UIController* controller = nullptr;
    GameObject* tapArea = nullptr;
    Button* settingsButton = nullptr;
    Button* closeSettingsButton = nullptr;
    Button* soundButton = nullptr;
    Button* musicButton = nullptr;
    Button* vibrationButton = nullptr;
    Button* continueButton = nullptr;
    Button* noThanksButton = nullptr;
    Button* quitYesButton = nullptr;
    Button* quitNoButton = nullptr;
    PauseMenu* pauseMenu = nullptr;
    Button* resumeButton = nullptr;
    Button* pauseQuitButton = nullptr;  // asks the quit question
    // The developer row's buttons; null without it.
    Button* firstLevelButton = nullptr;
    Button* prevLevelButton = nullptr;
    Button* nextLevelButton = nullptr;
    Button* changeColorButton = nullptr;
    Button* nextStageButton = nullptr;
    GameObject* socialLogin = nullptr;  // the element the social login's behaviour goes on
    Button* socialLoginButton = nullptr;
};

// Builds the screens in the current scene, active, with the start menu shown and every panel hidden. The
// layout fits any screen from 9:21 portrait to 16:9 landscape.
ScreensLayout BuildGameScreens(const ScreensSettings& settings);
