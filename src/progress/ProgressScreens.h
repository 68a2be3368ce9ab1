#pragma once
// The progress features' screens and buttons, built beside the game's: LEVELS, SKINS and DAILY on the start
// menu, the level map (every level with its stars; a cleared one plays again), the skins panel, the ghost's
// switch below the settings, the time, best and stars on the level-completed panel, the daily level's tag
// and the ghost's canvas.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/GameScreens.h"
#include "core/LevelData.h"
#include "platform/engine/Component.h"
#include "progress/DailyLevel.h"
#include "progress/ProgressContent.h"
#include "progress/ProgressRecords.h"

class Button;
class GameObject;
class HoleSkinView;
class Image;
class ProgressTracker;
class Text;
class Transform;

struct ProgressSettings {
    ProgressRecords* records = nullptr;
    const ProgressContent* content = nullptr;
    std::filesystem::path dataDir;  // where the ghosts are kept; empty: nowhere
    const ScreensLayout* screens = nullptr;
    Transform* hole = nullptr;
    LevelsDatabase* levels = nullptr;  // the map shows them; the daily level takes a place among them
    DailyRules dailyRules;
    std::function<std::string(const Level&)> checkLevel;  // the content's rules for the daily level
    bool developerRow = false;  // the start menu has the developer row, which the new buttons keep clear of
    int sortingOrder = 5;       // above the game's screens, below dialogs and ads
};

class ProgressScreens : public Copyable<ProgressScreens> {
public:
    static inline Ref<ProgressScreens> instance;

    ProgressRecords* records = nullptr;
    const ProgressContent* content = nullptr;
    ProgressTracker* tracker = nullptr;
    HoleSkinView* skinView = nullptr;

    GameObject* mapPanel = nullptr;
    GameObject* skinsPanel = nullptr;
    Button* levelsButton = nullptr;
    Button* skinsButton = nullptr;
    Button* dailyButton = nullptr;
    Button* ghostButton = nullptr;
    Button* closeMapButton = nullptr;
    Button* closeSkinsButton = nullptr;
    Text* ghostLabel = nullptr;
    Text* mapStarsText = nullptr;
    Text* skinsStarsText = nullptr;
    Image* mapSkinMain = nullptr;
    Image* mapSkinAccent = nullptr;

    struct LevelCell {
        Button* button = nullptr;
        GameObject* stars = nullptr;
    };
    std::vector<LevelCell> levelCells;  // by level index
    struct SkinCell {
        Button* button = nullptr;
        Image* face = nullptr;
        Text* caption = nullptr;
    };
    std::vector<SkinCell> skinCells;  // in the content's order

    void OpenMap();
    void CloseMap();
    void PlayFromMap(int level);
    void OpenSkins();
    void CloseSkins();
    void ChooseSkin(size_t index);
    void ToggleGhost();

    // The skin the records hold, on the rim and the map; null for the default.
    const HoleSkin* ChosenSkin() const;
    void ShowSkin();
    void RefreshGhostLabel();

private:
    void RefreshMap();
    void RefreshSkins();
};

ProgressScreens* BuildProgressScreens(const ProgressSettings& settings);
