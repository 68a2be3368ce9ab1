#pragma once
// Watches the game's flow from beside it: times each run from the first tap to the last item (game time,
// so the revive's pause and the ad breaks count nothing), records the clear when the level-completed panel
// shows and writes its time, best and stars on that panel, keeps the ghost of the best run and draws it in
// the next runs, and plays earlier levels (and the daily level) without moving the player's own level.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/LevelData.h"
#include "platform/engine/Component.h"
#include "progress/DailyLevel.h"
#include "progress/Ghost.h"
#include "progress/ProgressContent.h"
#include "progress/ProgressRecords.h"

class GameObject;
class Text;

class ProgressTracker : public Copyable<ProgressTracker> {
public:
    static inline Ref<ProgressTracker> instance;

    ProgressRecords* records = nullptr;
    const ProgressContent* content = nullptr;
    std::filesystem::path dataDir;  // where the ghosts are kept; empty: nowhere
    // On the level-completed panel.
    Ref<Text> timeText;
    Ref<Text> bestText;
    Ref<GameObject> starsRow;
    Ref<GhostView> ghost;
    // The daily level plays in the place of the player's level in the levels, which get it back after.
    LevelsDatabase* levels = nullptr;
    DailyRules dailyRules;
    // The content's rules for a level: the fault of the first one it breaks, or nothing.
    std::function<std::string(const Level&)> checkLevel;
    Ref<GameObject> dailyTag;
    Ref<Text> dailyTagText;

    // Starts `level` in place of the player's own; the player's own level (or the level the player was on
    // before replaying) ends a replay.
    void PlayLevel(int level);
    // The level the player is on, whatever is being replayed.
    int PlayersLevel() const;
    bool Replaying() const { return _replaying.has_value(); }
    // Today's level (UTC); false when it breaks a rule of the content and is not played.
    bool PlayDaily();
    bool PlayingDaily() const { return _daily.has_value(); }

    // Bound to the level-completed panel's event.
    void OnLevelCompleted();
    float ClearTime() const { return _time; }

    void Awake() override;
    void Update() override;

private:
    void OnLevelStart(int level);
    void EndReplay();
    void EndDaily();
    void OnDailyCompleted();

    struct DailyPlay {
        std::string date;
        int slot = 1;    // the level whose place it takes
        Level original;  // that level, given back after
    };

    float _time = 0;
    bool _wasWaiting = false;
    float _nextSample = 0;
    GhostRun _run;
    std::optional<GhostRun> _best;
    std::optional<int> _replaying;
    std::optional<DailyPlay> _daily;
};

// The analytics events of the progress features, with their parameters (docs/progress.md).
namespace ProgressEvents {
void LevelReplayed(int level, int stars, int playersLevel);
void SkinChosen(const std::string& skin, int totalStars);
void DailyLevelCleared(const std::string& date, float seconds, int streak, bool newBest);
}  // namespace ProgressEvents
