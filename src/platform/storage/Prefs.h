#pragma once
// The store the game reads and writes its persistent values through, as in
// Prefs::GetInt("TANDEM_ADS_ENABLED", 1). The program sets it once at start; tests set a fresh one.
// With no store set, reads give the default and writes are dropped, with one error in the log.
#include <string>
#include <string_view>

#include "platform/storage/KeyValueStore.h"

class Prefs {
public:
    // The store must outlive its use here; null detaches it.
    static void SetStore(KeyValueStore* store);
    static KeyValueStore* Store();

    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0.0f);
    static std::string GetString(std::string_view key, std::string_view defaultValue = {});
    static bool SetInt(std::string_view key, int value);
    static bool SetFloat(std::string_view key, float value);
    static bool SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static bool DeleteKey(std::string_view key);
};
