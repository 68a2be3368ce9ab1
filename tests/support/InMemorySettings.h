#pragma once
// A fresh in-memory key-value store behind Prefs and the typed settings for as long as a test lives.
#include <memory>

#include "platform/storage/GameSettings.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Prefs.h"

class InMemorySettings {
public:
    InMemorySettings() {
        Prefs::SetStore(store.get());
        GameSettings::Init();
    }
    ~InMemorySettings() {
        Prefs::SetStore(nullptr);
        GameSettings::Init();
    }
    InMemorySettings(const InMemorySettings&) = delete;
    InMemorySettings& operator=(const InMemorySettings&) = delete;

    const std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
};
