/*
 * Keeps the player's records in memory and writes each change through to the preference store as
 * text. Load must run first: it sizes the per-level lists, checks every stored value and keeps a
 * pointer to the content that later gives the star thresholds. The readers tell an absent value,
 * which quietly takes its default, from a damaged one, which is also warned about and deleted.
 * Stars feed back into skins, because their total decides which ones are unlocked.
 */
#include "progress/ProgressRecords.h"

#include <cmath>
#include <numeric>

#include "platform/engine/Debug.h"
#include "platform/storage/Prefs.h"
#include "platform/storage/ValueText.h"

namespace {

const std::string SKIN_KEY = "progress_skin";
const std::string GHOST_KEY = "progress_ghost";
const std::string RETURN_LEVEL_KEY = "progress_return_level";
const std::string DAILY_DATE_KEY = "progress_daily_date";
const std::string DAILY_BEST_KEY = "progress_daily_best_time";
const std::string DAILY_PLAYED_KEY = "progress_daily_last_played";
const std::string DAILY_STREAK_KEY = "progress_daily_streak";

// A stored text, or nothing when the key is absent. A value of another kind is damage like a bad text.
std::optional<std::string> StoredText(const std::string& key, bool& damaged) {
    // Without a store every key reads as absent, so the defaults stand and nothing is reported as
    // damaged.
    const KeyValueStore* store = Prefs::Store();
    if (store == nullptr) return std::nullopt;
    std::optional<PrefEntry> entry = store->Find(key);
    if (!entry) return std::nullopt;
    if (entry->kind != "text") {
        damaged = true;
        return std::nullopt;
    }
    return entry->value;
}

// The default takes the damaged value's place, so that the warning comes once.
void Replace(const std::string& key, std::string_view problem) {
    Debug::LogWarning("Progress: the stored " + key + " " + std::string(problem) + "; its default is used");
    Prefs::DeleteKey(key);
}

std::optional<float> ReadSeconds(const std::string& key) {
    bool damaged = false;
    std::optional<std::string> text = StoredText(key, damaged);
    std::optional<float> seconds = text ? ValueText::ParseFloat(*text) : std::nullopt;
    // Zero, negative, infinite and NaN times are all refused; exactly MAX_SECONDS still passes.
    if (seconds && std::isfinite(*seconds) && *seconds > 0 && *seconds <= ProgressRecords::MAX_SECONDS)
        return seconds;
    // Reached with neither flag nor text when the key is simply absent, and then there is nothing
    // to warn about or delete.
    if (damaged || text) Replace(key, "is not a time of 0 to 86400 seconds");
    return std::nullopt;
}

std::optional<int> ReadInt(const std::string& key, int min, int max) {
    bool damaged = false;
    std::optional<std::string> text = StoredText(key, damaged);
    std::optional<int> value = text ? ValueText::ParseInt(*text) : std::nullopt;
    // Both ends are allowed. Stars are read with 1 to 3, so a stored "4" is deleted and the level
    // falls back to 0 stars.
    if (value && *value >= min && *value <= max) return value;
    if (damaged || text)
        Replace(key, "is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return std::nullopt;
}

bool IsDate(std::string_view text) {
    // The length is tested first, which makes the fixed positions below valid to read. Dates are
    // only compared for equality in these records, so the shape of the text is what is checked.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

std::string ReadDate(const std::string& key) {
    bool damaged = false;
    std::optional<std::string> text = StoredText(key, damaged);
    if (text && IsDate(*text)) return *text;
    if (damaged || text) Replace(key, "is not a date YYYY-MM-DD");
    return {};
}

void StoreText(const std::string& key, std::string_view value) {
    Prefs::SetString(key, value);
}

void StoreSeconds(const std::string& key, float seconds) {
    StoreText(key, ValueText::FormatFloat(seconds));
}

}  // namespace

std::string ProgressRecords::BestTimeKey(int level) {
    return "progress_best_time_" + std::to_string(level);
}

std::string ProgressRecords::StarsKey(int level) {
    return "progress_stars_" + std::to_string(level);
}

void ProgressRecords::Load(const ProgressContent& content, int levels) {
    // Only the address is kept, so the content must outlive these records or be loaded again.
    _content = &content;
    _best.assign(static_cast<size_t>(std::max(0, levels)), std::nullopt);
    _stars.assign(_best.size(), 0);
    for (int level = 1; level <= levels; ++level) {
        const size_t i = static_cast<size_t>(level - 1);
        _best[i] = ReadSeconds(BestTimeKey(level));
        // The allowed range starts at 1, so 0 can stand for a level with no stored stars. A level
        // with a best time but no stars then gets the stars that time is worth.
        _stars[i] = ReadInt(StarsKey(level), 1, 3).value_or(0);
        // Stars without a time (or a time without stars) say the level was cleared: the other is
        // rebuilt from what is left rather than lost.
        if (_stars[i] == 0 && _best[i]) _stars[i] = StarsFor(*_best[i], content.TimesFor(level));
    }

    // The skin is read after the stars because Unlocked compares their total with what the skin
    // needs; read earlier, a skin that was fairly earned would be dropped as locked.
    const std::string fallback = content.skins.empty() ? std::string() : content.skins.front().id;
    bool damaged = false;
    std::optional<std::string> skin = StoredText(SKIN_KEY, damaged);
    const HoleSkin* chosen = skin ? content.Skin(*skin) : nullptr;
    _skin = fallback;
    if (chosen != nullptr && Unlocked(*chosen))
        _skin = chosen->id;
    else if (damaged || skin)
        Replace(SKIN_KEY, "names no skin that is unlocked");

    _ghostOn = ReadInt(GHOST_KEY, 0, 1).value_or(1) == 1;
    // The upper bound is at least 1, so the range is never empty even when there are no levels.
    _returnLevel = ReadInt(RETURN_LEVEL_KEY, 1, std::max(1, levels));

    _daily.date = ReadDate(DAILY_DATE_KEY);
    _daily.bestTime = ReadSeconds(DAILY_BEST_KEY);
    // A best time without its date belongs to no known day and must not be compared with today's.
    if (_daily.date.empty()) _daily.bestTime.reset();
    _daily.lastPlayed = ReadDate(DAILY_PLAYED_KEY);
    // The streak means something only together with the last day played: without that day it is 0,
    // and with it a missing or damaged count becomes 1.
    _daily.streak = _daily.lastPlayed.empty() ? 0 : ReadInt(DAILY_STREAK_KEY, 1, 1000000).value_or(1);
}

std::optional<float> ProgressRecords::BestTime(int level) const {
    // Levels count from 1 and the list from 0, so level 1 is index 0 and level 0 is refused.
    if (level < 1 || level > static_cast<int>(_best.size())) return std::nullopt;
    return _best[static_cast<size_t>(level - 1)];
}

int ProgressRecords::Stars(int level) const {
    if (level < 1 || level > static_cast<int>(_stars.size())) return 0;
    return _stars[static_cast<size_t>(level - 1)];
}

int ProgressRecords::TotalStars() const {
    return std::accumulate(_stars.begin(), _stars.end(), 0);
}

// The returned stars are those of this clear, while the stored ones are the most ever earned. With
// thresholds of 20 and 35 seconds, a clear in 30 earns and stores 2 stars; a later one in 40
// reports 1 and leaves the 2 in place.
ProgressRecords::Clear ProgressRecords::RecordClear(int level, float seconds) {
    Clear clear;
    clear.seconds = seconds;
    // A level or time that cannot be recorded returns early with one star, no new best and nothing
    // stored.
    if (level < 1 || level > static_cast<int>(_best.size()) || !std::isfinite(seconds) || seconds <= 0)
        return clear;
    const size_t i = static_cast<size_t>(level - 1);
    // Copied before the best is overwritten below, so the caller can still show the time that was
    // beaten.
    clear.previousBest = _best[i];
    clear.stars = StarsFor(seconds, _content != nullptr ? _content->TimesFor(level) : nullptr);
    // The first clear is a new best; after that the time must be strictly lower, so an equal one
    // changes nothing.
    clear.newBest = !_best[i] || seconds < *_best[i];
    if (clear.newBest) {
        _best[i] = seconds;
        StoreSeconds(BestTimeKey(level), seconds);
    }
    if (clear.stars > _stars[i]) {
        _stars[i] = clear.stars;
        StoreText(StarsKey(level), std::to_string(clear.stars));
    }
    return clear;
}

void ProgressRecords::ChooseSkin(const HoleSkin& skin) {
    // A locked skin is ignored without a word and the earlier choice stays.
    if (!Unlocked(skin)) return;
    _skin = skin.id;
    StoreText(SKIN_KEY, skin.id);
}

void ProgressRecords::SetGhostOn(bool on) {
    _ghostOn = on;
    StoreText(GHOST_KEY, on ? "1" : "0");
}

void ProgressRecords::SetReturnLevel(std::optional<int> level) {
    _returnLevel = level;
    // Having no level to return to is stored as an absent key, which Load reads back as no value.
    if (level)
        StoreText(RETURN_LEVEL_KEY, std::to_string(*level));
    else
        Prefs::DeleteKey(RETURN_LEVEL_KEY);
}

int ProgressRecords::PlayDaily(const std::string& date, const std::string& yesterday) {
    // A second play on the same day changes nothing, which keeps the streak to one step a day.
    if (_daily.lastPlayed == date) return _daily.streak;
    // Tested before lastPlayed is overwritten: a streak of 4 becomes 5 when the last play was
    // yesterday, and any gap starts again at 1. The caller supplies both dates, so they must be
    // written in the same form.
    _daily.streak = _daily.lastPlayed == yesterday ? _daily.streak + 1 : 1;
    _daily.lastPlayed = date;
    StoreText(DAILY_PLAYED_KEY, date);
    StoreText(DAILY_STREAK_KEY, std::to_string(_daily.streak));
    return _daily.streak;
}

bool ProgressRecords::RecordDailyClear(const std::string& date, float seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) return false;
    // A new day drops the old best before the comparison below, so its first valid clear is always
    // a best and replaces the stored time of the day before.
    if (_daily.date != date) {
        _daily.date = date;
        _daily.bestTime.reset();
        StoreText(DAILY_DATE_KEY, date);
    }
    if (_daily.bestTime && *_daily.bestTime <= seconds) return false;
    _daily.bestTime = seconds;
    StoreSeconds(DAILY_BEST_KEY, seconds);
    return true;
}
