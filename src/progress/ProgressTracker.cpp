/*
 * Times each run, records clears, and swaps replayed and daily levels in and out around the
 * player's own progress. Update follows the game by polling: it ends a replay or daily level once
 * the game has moved on, resets the run when the wait for a tap begins, then counts time and
 * samples the hole's path. OnLevelCompleted turns that time into a record, fills the completed
 * panel and saves the path as a ghost. The saved level number and the level database are changed
 * only for a while, so each PlayLevel or PlayDaily swap relies on EndReplay or EndDaily to undo
 * it.
 */
#include "progress/ProgressTracker.h"

#include <chrono>

#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/framework/Localization.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/ValueText.h"
#include "platform/ui/Text.h"
#include "progress/Widgets.h"
#include "services/FirebaseLogger.h"

namespace {

constexpr std::string_view CURRENT_LEVEL_KEY = "current level";

// Without a logger the event is dropped silently, so callers need no check of their own.
void Submit(const StatsMap& parameters, std::string_view name) {
    if (FirebaseLogger* analytics = FirebaseLogger::instance())
        analytics->SubmitCustomStats(parameters, name);
}

}  // namespace

namespace ProgressEvents {

void LevelReplayed(int level, int stars, int playersLevel) {
    Submit({{"level_number", std::to_string(level)},
            {"stars", std::to_string(stars)},
            {"current_level", std::to_string(playersLevel)}},
           "level_replayed");
}

void SkinChosen(const std::string& skin, int totalStars) {
    Submit({{"skin", skin}, {"stars_total", std::to_string(totalStars)}}, "skin_chosen");
}

void DailyLevelCleared(const std::string& date, float seconds, int streak, bool newBest) {
    Submit({{"date", date},
            {"seconds", ValueText::FormatFloat(seconds)},
            {"streak", std::to_string(streak)},
            {"new_best", newBest ? "true" : "false"}},
           "daily_level_cleared");
}

}  // namespace ProgressEvents

void ProgressTracker::Awake() {
    instance = this;
    // The samples of an hour's run are kept in place: recording allocates nothing while it plays.
    _run.times.reserve(GhostRun::MAX_SAMPLES);
    _run.holes.reserve(GhostRun::MAX_SAMPLES);
}

// During a replay the saved level is the replayed one, so the return level in the records takes
// precedence. A player on level 9 replaying level 2 has 2 saved and 9 as the return level, and
// gets 9 here.
int ProgressTracker::PlayersLevel() const {
    if (records != nullptr && records->ReturnLevel()) return *records->ReturnLevel();
    return GameSettings::GetInt(CURRENT_LEVEL_KEY);
}

void ProgressTracker::PlayLevel(int level) {
    GameController* game = GameController::instance.Get();
    if (game == nullptr || records == nullptr) return;
    // Has to come before PlayersLevel, because EndDaily writes the saved level that PlayersLevel
    // may read.
    if (_daily) EndDaily();
    const int players = PlayersLevel();
    // The player's own level is not a replay: a running one is ended, which restores the saved
    // level before the game starts.
    if (level == players) {
        if (_replaying) EndReplay();
        game->StartGame();
        return;
    }
    // The return level is stored before the saved level is overwritten. Going from one replay
    // straight to another keeps the first value, so 9 stays 9 when the player moves from level 2
    // to level 3.
    if (!records->ReturnLevel()) records->SetReturnLevel(players);
    GameSettings::SetInt(CURRENT_LEVEL_KEY, level);
    // From the next Update on, the game's current level has to equal this value, or the replay
    // counts as over.
    _replaying = level;
    ProgressEvents::LevelReplayed(level, records->Stars(level), players);
    game->StartGame();
}

// Restores the saved level and forgets the replay, but does not start a level; that is left to the
// caller or to the game.
void ProgressTracker::EndReplay() {
    if (records != nullptr && records->ReturnLevel()) {
        GameSettings::SetInt(CURRENT_LEVEL_KEY, *records->ReturnLevel());
        records->SetReturnLevel(std::nullopt);
    }
    _replaying.reset();
}

bool ProgressTracker::PlayDaily() {
    GameController* game = GameController::instance.Get();
    if (game == nullptr || records == nullptr || levels == nullptr) return false;
    // A daily level already in place is simply started again. It is not generated anew, even if
    // the date has changed meanwhile.
    if (_daily) {
        game->StartGame();
        return true;
    }
    const CalendarDay today = CalendarDay::FromUnixSeconds(
        std::chrono::duration_cast<std::chrono::seconds>(WallClock::Now().time_since_epoch()).count());
    Level level = GenerateDailyLevel(today, dailyRules);
    // Checked before anything is changed, so a refused level leaves a running replay and the level
    // database as they were. With no checkLevel set, the level is accepted as generated.
    if (std::string fault = checkLevel ? checkLevel(level) : std::string(); !fault.empty()) {
        Debug::LogWarning("Progress: the daily level of " + today.Text() + " is not played: " + fault);
        return false;
    }
    // Puts the player's own level back before the slot is read, since the daily level borrows that
    // slot.
    if (_replaying) EndReplay();
    const int slot = game->GetCurrentLevelNumber();
    // Levels count from 1 and the list from 0, so slot 12 is entry 11. The slot has to lie within
    // the list.
    Level& record = levels->levels[static_cast<size_t>(slot - 1)];
    // The original is moved out before the daily level is moved in; the other way round it would
    // be lost.
    _daily = DailyPlay{today.Text(), slot, std::move(record)};
    record = std::move(level);
    records->PlayDaily(_daily->date, today.Previous().Text());
    if (Text* tag = dailyTagText.Get())
        tag->SetText(Localization::Format("progress.daily_tag", {_daily->date}));
    if (GameObject* tag = dailyTag.Get()) tag->SetActive(true);
    game->StartGame();
    return true;
}

// Undoes PlayDaily: the original level returns to its slot and the saved level returns to that
// slot's number. If a daily level in slot 12 was cleared and the game went on to 13, the player is
// still on 12 afterwards.
void ProgressTracker::EndDaily() {
    if (!_daily) return;
    if (levels != nullptr)
        levels->levels[static_cast<size_t>(_daily->slot - 1)] = std::move(_daily->original);
    GameSettings::SetInt(CURRENT_LEVEL_KEY, _daily->slot);
    if (GameObject* tag = dailyTag.Get()) tag->SetActive(false);
    _daily.reset();
}

// Runs once per wait for the first tap. A daily level loads no ghost, because ghost files go by
// level number and the file for this slot belongs to the player's ordinary level.
void ProgressTracker::OnLevelStart(int level) {
    _time = 0;
    _nextSample = 0;
    _run.Clear();
    _best.reset();
    if (records != nullptr && records->GhostOn() && !_daily && !dataDir.empty())
        _best = ReadGhost(GhostFile(dataDir, level));
}

void ProgressTracker::Update() {
    const GameController* game = GameController::instance.Get();
    if (game == nullptr) return;
    // The game moved on from the replayed level (it was cleared): the player's own level comes back
    // before the next level starts.
    if (_replaying && game->currentLevel != *_replaying) EndReplay();
    // Has to run before OnLevelStart below, which would load no ghost for the next ordinary level
    // while _daily is still set.
    if (_daily && game->currentLevel != _daily->slot) EndDaily();

    const bool waiting = GameController::WaitingForTap();
    // Reacts to the change and not the state, since the wait lasts many frames and the run should
    // be reset only on the first.
    if (waiting && !_wasWaiting) OnLevelStart(game->currentLevel);
    _wasWaiting = waiting;
    const bool running = !waiting && game->levelState != GameController::LevelState::GameNotActive;
    if (running) {
        _time += Time::DeltaTime();
        if (_time >= _nextSample && HoleBehabiour::instance.Get() != nullptr) {
            const Vector3 at = HoleBehabiour::Transform().Position();
            // Only the place on the ground is kept; the height is dropped.
            _run.Add(_time, {at.x, at.z});
            // Moves on by a fixed step rather than from the current time, so late frames do not
            // add up. If the step were 0.1 s, a sample taken at 0.12 s would still be followed by
            // one due at 0.2 s.
            _nextSample += GhostRun::SAMPLE_SECONDS;
        }
    }
    if (GhostView* view = ghost.Get()) {
        // The ghost is already visible during the wait, standing at time 0, and the view gets null
        // when there is nothing to show.
        const bool shown = _best && (waiting || running) && records != nullptr && records->GhostOn();
        view->Show(shown ? &*_best : nullptr, _time);
    }
}

// Relies on OnLevelCompleted having checked the records and _daily. The clear is recorded first,
// so the best time and streak read below already include it.
void ProgressTracker::OnDailyCompleted() {
    const bool newBest = records->RecordDailyClear(_daily->date, _time);
    const float best = records->DailyRecord().bestTime.value_or(_time);
    const int streak = records->DailyRecord().streak;
    Debug::Log("Progress: the daily level of " + _daily->date + " cleared in " +
               ValueText::FormatFloat(_time) + " s, best " + ValueText::FormatFloat(best) + " s, " +
               std::to_string(streak) + " days in a row");
    ProgressEvents::DailyLevelCleared(_daily->date, _time, streak, newBest);
    if (Text* text = timeText.Get())
        text->SetText(Localization::Format("progress.time", {Widgets::Seconds(_time)}));
    if (Text* text = bestText.Get())
        text->SetText(Localization::Format("progress.best", {Widgets::Seconds(best)}));
    // A daily level earns no stars, so the row is hidden; OnLevelCompleted shows it again for an
    // ordinary level.
    if (GameObject* row = starsRow.Get()) row->SetActive(false);
}

void ProgressTracker::OnLevelCompleted() {
    const GameController* game = GameController::instance.Get();
    if (game == nullptr || records == nullptr) return;
    if (_daily) {
        OnDailyCompleted();
        return;
    }
    const int level = game->currentLevel;
    const ProgressRecords::Clear clear = records->RecordClear(level, _time);
    // With a previous best of 30 s, a run of 25 s gives 25 and a run of 32 s gives 30. A first
    // clear has nothing to compare with and counts as its own best.
    const float best = clear.newBest || !clear.previousBest ? clear.seconds : *clear.previousBest;
    Debug::Log("Progress: level " + std::to_string(level) + " cleared in " + ValueText::FormatFloat(_time) +
               " s, best " + ValueText::FormatFloat(best) + " s, " + std::to_string(clear.stars) + " stars");
    if (Text* text = timeText.Get())
        text->SetText(Localization::Format("progress.time", {Widgets::Seconds(clear.seconds)}));
    // The words for a new best appear only when an earlier time was beaten; a first clear shows
    // its time as the best.
    if (Text* text = bestText.Get())
        text->SetText(clear.newBest && clear.previousBest
                          ? Localization::Word("progress.new_best")
                          : Localization::Format("progress.best", {Widgets::Seconds(best)}));
    if (GameObject* row = starsRow.Get()) {
        row->SetActive(true);
        Widgets::ShowStars(*row, clear.stars);
    }
    // Only a new best replaces the file, so a slower run leaves the stored ghost alone.
    if (clear.newBest && !_run.Empty() && !dataDir.empty()) {
        // The last place is the hole's as the last item fell.
        const Vector3 at =
            HoleBehabiour::instance.Get() != nullptr ? HoleBehabiour::Transform().Position() : Vector3{};
        // Added outside the regular sampling step, so that the path ends exactly at the clear
        // time.
        _run.Add(_time, {at.x, at.z});
        WriteGhost(GhostFile(dataDir, level), _run, level);
    }
}
