#pragma once
// Small authored settings assets read by the game flow and the screens.
#include <string>

struct AudioSettings {
    std::string itemAbsorbedClip;
    std::string gameOverClip;
    std::string gameWinClip;
    float soundCooldown = 0.1f;  // seconds between two item-absorbed sounds
    bool hasSounds = true;       // whether the game has sound effects at all
    bool hasMusic = true;        // whether the game has music at all
};

struct GameSettingsAsset {
    float reviveCountDownTime = 5.0f;  // seconds
};
