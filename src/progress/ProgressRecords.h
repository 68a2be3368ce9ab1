#pragma once
// The player's progress beside the game's own: best clear times and stars per level, the chosen skin, the
// ghost switch, the level to go back to after replaying an earlier one, and the daily level's best and
// streak. Every value lives in the game's store as text under a key of its own beginning "progress_"
// (docs/progress.md). A stored value that is damaged or out of range is replaced by its default with one
// warning when the records are loaded, and never stops the game.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "progress/ProgressContent.h"

class ProgressRecords {
public:
    static constexpr std::string_view PREFIX = "progress_";
    static constexpr float MAX_SECONDS = 24 * 3600;  // a stored time beyond a day is damage, not a run

    // Reads every stored value once, checked against the content and the number of levels.
    void Load(const ProgressContent& content, int levels);

    std::optional<float> BestTime(int level) const;
    int Stars(int level) const;  // 0 while the level was never cleared
    int TotalStars() const;

    struct Clear {
        float seconds = 0;
        std::optional<float> previousBest;
        int stars = 1;  // of this clear
        bool newBest = false;
    };
    // Keeps the best time and the most stars the level has earned.
    Clear RecordClear(int level, float seconds);

    // The chosen skin's id; the default skin when none is stored or the chosen one is locked.
    const std::string& Skin() const { return _skin; }
    bool Unlocked(const HoleSkin& skin) const { return TotalStars() >= skin.starsNeeded; }
    void ChooseSkin(const HoleSkin& skin);

    bool GhostOn() const { return _ghostOn; }
    void SetGhostOn(bool on);

    // Set while an earlier level is replayed: the game's stored level to restore afterwards.
    std::optional<int> ReturnLevel() const { return _returnLevel; }
    void SetReturnLevel(std::optional<int> level);

    struct Daily {
        std::string date;  // YYYY-MM-DD of the day the best belongs to
        std::optional<float> bestTime;
        std::string lastPlayed;  // YYYY-MM-DD
        int streak = 0;          // days in a row the daily level was played, up to lastPlayed
    };
    const Daily& DailyRecord() const { return _daily; }
    // Counts the day for the streak (once a day) and returns the streak.
    int PlayDaily(const std::string& date, const std::string& yesterday);
    // True when the time is the day's new best.
    bool RecordDailyClear(const std::string& date, float seconds);

    static std::string BestTimeKey(int level);
    static std::string StarsKey(int level);

private:
    const ProgressContent* _content = nullptr;
    std::vector<std::optional<float>> _best;  // by level index
    std::vector<int> _stars;
    std::string _skin;
    bool _ghostOn = true;
    std::optional<int> _returnLevel;
    Daily _daily;
};
