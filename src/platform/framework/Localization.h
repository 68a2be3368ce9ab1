#pragma once
// The words the interface shows, by key, from a JSON table of language -> key -> word:
//   { "en": { "game.stage": "Level {0}" }, "de": { "game.stage": "Level {0}" } }
// English is complete; a word another language lacks is taken from English (one warning at load names
// how many are missing).
#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

class Localization {
public:
    static constexpr std::string_view FILE_NAME = "localization.json";
    static constexpr std::string_view DEFAULT_LANGUAGE = "en";
    static constexpr std::size_t MAX_WORD_BYTES = 500;

    // Reads the table and takes the words of `language`, or of the default language, with a warning, when
    // the table lacks it. Returns an empty text on success; otherwise a message naming the file and the
    // field at fault, and the words in use stay as they were.
    static std::string Load(const std::filesystem::path& file, std::string_view language = DEFAULT_LANGUAGE);

    // The language the system asks for: the first set of LC_ALL, LC_MESSAGES and LANG, as its language
    // code ("de_AT.UTF-8" is "de"); the default language for "C", "POSIX" or none.
    static std::string SystemLanguage();
    // A locale name's language code: the lower-case letters before any '_', '.' or '@'; empty when there
    // are none, or for "C" and "POSIX".
    static std::string LanguageOf(std::string_view locale);
    // The language whose words are in use.
    static const std::string& Language();

    // The word for key, in English when the language lacks it; the key itself, with a warning, when even
    // English has none.
    static std::string Word(std::string_view key);
    // The word for key with each {n} replaced by args[n]; placeholders without an argument stay as written.
    static std::string Format(std::string_view key, std::initializer_list<std::string_view> args);
    // The same for a word already looked up, written over `out` in its own storage: a text rewritten every
    // few frames (a countdown) allocates nothing once `out` has grown to its longest.
    static void FormatInto(std::string& out, std::string_view word,
                           std::initializer_list<std::string_view> args);
};
