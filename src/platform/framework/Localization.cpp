/*
 * Keeps one table of words and the language it was loaded for, shared by the whole process, and
 * serves them by key. Load checks a JSON file in full, merges the chosen language with the default
 * one and then swaps the result in. SystemLanguage uses LanguageOf to turn environment settings
 * into a code fit for Load. Format looks a key up through Word and has FormatInto fill in the
 * numbered placeholders.
 */
#include "platform/framework/Localization.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/engine/Debug.h"

namespace {

using WordTable = std::map<std::string, std::string, std::less<>>;

// Empty until the first successful Load; until then Word hands back the keys themselves.
WordTable& Words() {
    static WordTable words;
    return words;
}

std::string& CurrentLanguage() {
    static std::string language(Localization::DEFAULT_LANGUAGE);
    return language;
}

struct Placeholder {
    size_t index;
    size_t end;  // one past the closing brace
};

// "{n}" at `at`, n a decimal of up to four digits.
std::optional<Placeholder> ParsePlaceholder(std::string_view text, size_t at) {
    // "{12}" gives index 12 and an end four past the brace's position; "{}", "{x}", "{12345}" and
    // an unclosed "{1" give nothing. The caller must pass an `at` inside the text, as it is read
    // unchecked.
    constexpr size_t MAX_DIGITS = 4;
    if (text[at] != '{') return std::nullopt;
    size_t index = 0;
    size_t i = at + 1;
    for (; i < text.size() && i - at <= MAX_DIGITS && text[i] >= '0' && text[i] <= '9'; ++i)
        index = index * 10 + static_cast<size_t>(text[i] - '0');
    if (i == at + 1 || i >= text.size() || text[i] != '}') return std::nullopt;
    return Placeholder{index, i + 1};
}

}  // namespace

std::string Localization::Load(const std::filesystem::path& file, std::string_view language) {
    const std::string name = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) return name + ": cannot be read";
    // The last argument turns exceptions off, so bad syntax comes back as a discarded value and
    // becomes a message like the other failures.
    const nlohmann::json root = nlohmann::json::parse(in, nullptr, false);
    if (root.is_discarded()) return name + ": is not valid JSON";
    if (!root.is_object()) return name + ": the top level must be an object of languages";

    // Every language is checked, so a broken one is found on any machine and not only where it is chosen.
    for (const auto& [lang, words] : root.items()) {
        if (!words.is_object()) return name + ": \"" + lang + "\" must be an object of words";
        for (const auto& [key, word] : words.items()) {
            if (!word.is_string()) return name + ": \"" + lang + "\".\"" + key + "\" must be a text";
            // A word is a line on a screen; nothing authored needs more, and every use copies it.
            if (word.get_ref<const std::string&>().size() > MAX_WORD_BYTES)
                return name + ": \"" + lang + "\".\"" + key + "\" must be a text of at most " +
                       std::to_string(MAX_WORD_BYTES) + " bytes";
        }
    }
    const std::string defaultLanguage(DEFAULT_LANGUAGE);
    if (!root.contains(defaultLanguage)) return name + ": \"" + defaultLanguage + "\" is missing";

    std::string chosen(language);
    if (!root.contains(chosen)) {
        Debug::LogWarning("Localization: " + name + " has no language \"" + chosen + "\"; using \"" +
                          defaultLanguage + "\"");
        chosen = defaultLanguage;
    }
    // The chosen language goes in first, because emplace leaves an existing key alone and the
    // second pass then adds just the absent words. With three words in English and two of them in
    // German, missing ends at 1.
    WordTable words;
    for (const auto& [key, word] : root.at(chosen).items()) words.emplace(key, word.get<std::string>());
    size_t missing = 0;
    for (const auto& [key, word] : root.at(defaultLanguage).items())
        missing += words.emplace(key, word.get<std::string>()).second ? 1 : 0;
    if (missing > 0 && chosen != defaultLanguage)
        Debug::LogWarning("Localization: " + name + " lacks " + std::to_string(missing) + " word(s) in \"" +
                          chosen + "\"; they are shown in \"" + defaultLanguage + "\"");
    // Nothing in use is touched before this point, after the last return with a message, so table
    // and language change together or not at all.
    Words() = std::move(words);
    CurrentLanguage() = chosen;
    return {};
}

std::string Localization::LanguageOf(std::string_view locale) {
    std::string code;
    for (char c : locale) {
        if (c == '_' || c == '.' || c == '@' || c == '-') break;
        if (c < 'A' || (c > 'Z' && c < 'a') || c > 'z') return {};
        code += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // "C" is the only one-letter name; nothing real is longer than three.
    if (code.size() < 2 || code.size() > 3 || code == "posix") return {};
    return code;
}

std::string Localization::SystemLanguage() {
    // LANGUAGE is a desktop's list of preferences, "de:en": its first real code wins.
    if (const char* preferences = std::getenv("LANGUAGE"); preferences != nullptr) {
        const std::string_view list = preferences;
        for (size_t start = 0; start < list.size();) {
            // Without a further colon, find gives npos and min turns that into the end of the
            // list, so the last entry is still read. In "C:de" the first entry yields no code and
            // "de" is returned.
            const size_t colon = std::min(list.find(':', start), list.size());
            if (std::string code = LanguageOf(list.substr(start, colon - start)); !code.empty()) return code;
            start = colon + 1;
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string code = LanguageOf(value);
        // The first variable with a value decides, even if it names no language: LC_ALL=C with
        // LANG=de_DE gives the default, not "de".
        return code.empty() ? std::string(DEFAULT_LANGUAGE) : code;
    }
    return std::string(DEFAULT_LANGUAGE);
}

const std::string& Localization::Language() {
    return CurrentLanguage();
}

std::string Localization::Word(std::string_view key) {
    const WordTable& words = Words();
    if (auto it = words.find(key); it != words.end()) return it->second;
    Debug::LogWarning("Localization: no word for key \"" + std::string(key) + "\"");
    return std::string(key);
}

std::string Localization::Format(std::string_view key, std::initializer_list<std::string_view> args) {
    std::string out;
    FormatInto(out, Word(key), args);
    return out;
}

// Inserted text is not scanned again, so an argument containing "{0}" appears as it is. With the
// one argument "7", "Level {0}" becomes "Level 7", while "{1}" fails the index test and is copied
// character by character. Neither word nor args may view out's own text, which is cleared first.
void Localization::FormatInto(std::string& out, std::string_view word,
                              std::initializer_list<std::string_view> args) {
    out.clear();
    for (size_t i = 0; i < word.size();) {
        const auto placeholder = ParsePlaceholder(word, i);
        if (placeholder && placeholder->index < args.size()) {
            out += args.begin()[placeholder->index];
            i = placeholder->end;
        } else {
            out += word[i++];
        }
    }
}
