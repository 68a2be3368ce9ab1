/*
 * Forwards every read and write of a persistent value to one process-wide store, held in an atomic
 * pointer. Reads quietly answer with the default, or false for HasKey, when no store is set, while
 * writes go through a helper that logs an error, and then return false. Each call loads the
 * pointer afresh, so a newly set store is used from the next call on.
 */
#include "platform/storage/Prefs.h"

#include <atomic>

#include "platform/engine/Debug.h"

namespace {

std::atomic<KeyValueStore*> currentStore = nullptr;
std::atomic<bool> missingStoreReported = false;

KeyValueStore* StoreForWriting() {
    KeyValueStore* store = currentStore.load();
    // The exchange lets one caller through, even when several threads write at the same time
    // without a store, so the log gets one line.
    if (store == nullptr && !missingStoreReported.exchange(true)) {
        Debug::LogError("[Prefs]: no store is set; values written now are not kept");
    }
    return store;
}

}  // namespace

void Prefs::SetStore(KeyValueStore* store) {
    currentStore = store;
    // Rearms the error: writing after the store is detached again logs once more.
    missingStoreReported = false;
}

KeyValueStore* Prefs::Store() {
    return currentStore.load();
}

int Prefs::GetInt(std::string_view key, int defaultValue) {
    // Loaded once into a local, so the null check and the call see the same pointer even if
    // SetStore runs in between.
    KeyValueStore* store = currentStore.load();
    return store != nullptr ? store->GetInt(key, defaultValue) : defaultValue;
}

float Prefs::GetFloat(std::string_view key, float defaultValue) {
    KeyValueStore* store = currentStore.load();
    return store != nullptr ? store->GetFloat(key, defaultValue) : defaultValue;
}

std::string Prefs::GetString(std::string_view key, std::string_view defaultValue) {
    KeyValueStore* store = currentStore.load();
    return store != nullptr ? store->GetString(key, defaultValue) : std::string(defaultValue);
}

bool Prefs::SetInt(std::string_view key, int value) {
    KeyValueStore* store = StoreForWriting();
    return store != nullptr && store->SetInt(key, value);
}

bool Prefs::SetFloat(std::string_view key, float value) {
    KeyValueStore* store = StoreForWriting();
    return store != nullptr && store->SetFloat(key, value);
}

bool Prefs::SetString(std::string_view key, std::string_view value) {
    KeyValueStore* store = StoreForWriting();
    return store != nullptr && store->SetString(key, value);
}

bool Prefs::HasKey(std::string_view key) {
    KeyValueStore* store = currentStore.load();
    return store != nullptr && store->HasKey(key);
}

bool Prefs::DeleteKey(std::string_view key) {
    KeyValueStore* store = StoreForWriting();
    return store != nullptr && store->DeleteKey(key);
}
