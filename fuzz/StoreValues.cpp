// The store's values as the prefs command and the typed settings read them. Each input line is one prefs
// command, its words separated by tabs (keys may hold spaces), run on a fresh in-memory store; then the
// settings are read from what the commands stored.
#include <sstream>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/engine/Debug.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Prefs.h"
#include "platform/storage/PrefsCommand.h"
#include "platform/storage/ValueText.h"

namespace {

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// A value the command accepted reads back as what its text meant.
void CheckStored(const KeyValueStore& store, const std::vector<std::string>& words) {
    const std::string& key = words[1];
    const std::string& kind = words[2];
    const std::string& value = words[3];
    if (kind == "int") {
        auto number = ValueText::ParseInt(value);
        FUZZ_CHECK(number && store.GetInt(key, ~*number) == *number, value);
    } else if (kind == "float") {
        auto number = ValueText::ParseFloat(value);
        FUZZ_CHECK(number && store.GetFloat(key, -*number - 1) == *number, value);
        FUZZ_CHECK(ValueText::ParseFloat(ValueText::FormatFloat(*number)) == *number, value);
    } else if (kind == "text") {
        FUZZ_CHECK(store.GetString(key, value + "?") == value, value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Debug::SetStderrEnabled(false);
    std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
    for (const std::string& line : Split(fuzz::Text(data, size), '\n')) {
        std::vector<std::string> words = Split(line, '\t');
        std::ostringstream out, err;
        int code = RunPrefsCommand(*store, words, out, err);
        FUZZ_CHECK(code == 0 || code == 1 || code == 2, line);
        if (code == 0 && words.size() == 4 && words[0] == "set") CheckStored(*store, words);
    }
    Prefs::SetStore(store.get());
    GameSettings::Init();
    GameSettings::GetFloat("music");
    GameSettings::GetInt("current level");
    GameSettings::GetBool("no_ads");
    Prefs::SetStore(nullptr);
    return 0;
}
