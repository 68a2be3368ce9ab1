#pragma once
// The game's typed settings: a fixed table of keys, each with a type and a default.
//   "music" float 1.0, "sound" float 1.0, "vibration" bool true, "current level" int 1, "no_ads" bool false
// Values live in memory and each write goes at once to the Prefs store as text under "settings_" + key:
// decimal for integers and floats, "True" or "False" for bools. A stored text that is no valid value is
// replaced by the default in the store when the settings are initialised.
//
// A key outside the table, or a key read or written as another type than its own, logs
// "[GameSettings]: Unknown setting key!" as an error; the read gives the type's default, the write
// changes nothing.
#include <string_view>

class GameSettings {
public:
    // Resets every setting to its default, then takes each stored text from the current Prefs store.
    // Call after Prefs::SetStore, and again whenever the store is replaced.
    static void Init();
    // True for the store key of one of the settings, such as "settings_current level".
    static bool IsStoreKey(std::string_view storeKey);

    static int GetInt(std::string_view key);
    static float GetFloat(std::string_view key);
    static bool GetBool(std::string_view key);
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetBool(std::string_view key, bool value);
};
