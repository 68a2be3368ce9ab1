/*
 * Keeps a fixed table of typed settings in memory and mirrors changes to the preference store as
 * text. Init fills the table from the store, the getters read only the table, and the setters
 * change the table and the store together. One mutex covers these steps; it isn't recursive, so
 * nothing called while it is held may come back into a getter or setter. Each setting's type is
 * fixed by its default value, and access with another type is treated like an unknown key.
 */
#include "platform/storage/GameSettings.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/engine/Debug.h"
#include "platform/storage/Prefs.h"
#include "platform/storage/ValueText.h"

namespace {

using SettingValue = std::variant<int, float, bool>;

// The default and the current value hold the same variant alternative; Find and Init rely on this
// to tell the setting's type.
struct Setting {
    std::string_view key;
    SettingValue defaultValue;
    SettingValue value;
};

struct SettingsTable {
    std::mutex mutex;
    // The literals choose the types: 1.0f makes a float setting, 1 an int, true a bool. Both
    // values start at the default, so getters already work before Init.
    std::array<Setting, 5> settings = {{
        {"music", 1.0f, 1.0f},
        {"sound", 1.0f, 1.0f},
        {"vibration", true, true},
        {"current level", 1, 1},
        {"no_ads", false, false},
    }};
};

SettingsTable& Table() {
    static SettingsTable table;
    return table;
}

// "music" is stored as "settings_music"; changing the prefix would leave the saved values unread.
std::string StoreKey(std::string_view key) {
    return "settings_" + std::string(key);
}

std::string ToText(int value) {
    return std::to_string(value);
}
std::string ToText(float value) {
    return ValueText::FormatFloat(value);
}
std::string ToText(bool value) {
    return value ? "True" : "False";
}

// The unnamed second parameter only selects the overload by type; its value is ignored.
std::optional<int> FromText(std::string_view text, int) {
    return ValueText::ParseInt(text);
}
std::optional<float> FromText(std::string_view text, float) {
    return ValueText::ParseFloat(text);
}
std::optional<bool> FromText(std::string_view text, bool) {
    // Letter case doesn't matter, but other spellings such as "1" or "yes" are rejected and count
    // as invalid.
    if (ValueText::EqualsIgnoreCase(text, "True")) return true;
    if (ValueText::EqualsIgnoreCase(text, "False")) return false;
    return std::nullopt;
}

// The setting of key when it has type T, else null after logging the unknown key.
template <typename T>
Setting* Find(SettingsTable& table, std::string_view key) {
    // Call with the table's mutex held, and keep it while using the returned pointer. Asking for
    // "music" as an int fails the type check and ends in the same error as a misspelt key.
    for (Setting& setting : table.settings) {
        if (setting.key == key && std::holds_alternative<T>(setting.value)) return &setting;
    }
    Debug::LogError("[GameSettings]: Unknown setting key!");
    return nullptr;
}

template <typename T>
T Get(std::string_view key) {
    SettingsTable& table = Table();
    std::lock_guard lock(table.mutex);
    Setting* setting = Find<T>(table, key);
    // An unknown key or wrong type gives 0, 0.0f or false, not the setting's default.
    return setting != nullptr ? std::get<T>(setting->value) : T{};
}

template <typename T>
void Set(std::string_view key, T value) {
    SettingsTable& table = Table();
    std::lock_guard lock(table.mutex);
    Setting* setting = Find<T>(table, key);
    if (setting == nullptr) return;
    setting->value = value;
    // Written while the lock is held, so two threads setting the same key leave the table and the
    // store with the same last value.
    Prefs::SetString(StoreKey(key), ToText(value));
}

}  // namespace

void GameSettings::Init() {
    SettingsTable& table = Table();
    std::lock_guard lock(table.mutex);
    KeyValueStore* store = Prefs::Store();
    for (Setting& setting : table.settings) {
        // Reset first, so a missing store or entry leaves the default in place, and a second Init
        // doesn't keep old values.
        setting.value = setting.defaultValue;
        const std::string storeKey = StoreKey(setting.key);
        const std::optional<PrefEntry> entry = store != nullptr ? store->Find(storeKey) : std::nullopt;
        if (!entry) continue;
        // Visiting the default gives the lambda the setting's type, which picks the matching
        // FromText. For "no_ads", stored "true" is read as true; stored "maybe" fails to parse, so
        // the value stays false and "False" is written back.
        std::visit(
            [&](auto defaultValue) {
                if (auto parsed = FromText(entry->value, defaultValue)) {
                    setting.value = *parsed;
                    // A value stored as a number by an older tool is read, and kept from now on as text.
                    if (entry->kind != ToString(PrefKind::Text)) Prefs::SetString(storeKey, ToText(*parsed));
                    return;
                }
                // Written back, so the store says what the game plays instead of keeping a value nobody
                // can use.
                Debug::LogWarning("[GameSettings]: the stored text of \"" + storeKey +
                                  "\" is not a valid value; storing the default");
                Prefs::SetString(storeKey, ToText(defaultValue));
            },
            setting.defaultValue);
    }
}

// Expects the prefixed form: "settings_sound" is true, plain "sound" is false. It takes no lock
// because it reads only the keys, which don't change after construction.
bool GameSettings::IsStoreKey(std::string_view storeKey) {
    for (const Setting& setting : Table().settings)
        if (StoreKey(setting.key) == storeKey) return true;
    return false;
}

int GameSettings::GetInt(std::string_view key) {
    return Get<int>(key);
}
float GameSettings::GetFloat(std::string_view key) {
    return Get<float>(key);
}
bool GameSettings::GetBool(std::string_view key) {
    return Get<bool>(key);
}
void GameSettings::SetInt(std::string_view key, int value) {
    // The template type is deduced from value, so the parameter's type here decides which settings
    // can be reached.
    Set(key, value);
}
void GameSettings::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void GameSettings::SetBool(std::string_view key, bool value) {
    Set(key, value);
}
