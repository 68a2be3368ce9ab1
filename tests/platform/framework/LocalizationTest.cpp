/*
 * Checks how word tables are loaded from JSON and how words are looked up, filled in and replaced
 * when missing. Load returns an error text, empty on success, and sets static state in
 * Localization that Word and Format then read, so each test loads the table it needs first. The
 * fixture writes small tables to a temporary folder and captures the log, since gaps in a table
 * show up as warnings and a broken file as a returned error.
 */
#include "platform/framework/Localization.h"
#include "support/ShippedContent.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    // Uses the same file name each time, so a new text replaces the one before. The stream is a
    // temporary and closes at the end of its statement, so the text is written out before the path
    // is returned.
    std::filesystem::path Write(const std::string& text) {
        const std::filesystem::path file = dir.path / "localization.json";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    TempDir dir;
    LogCapture log;
};

TEST_F(LocalizationTest, TheShippedTableHasTheStageLine) {
    EXPECT_EQ(Localization::Load(ShippedContentDir() / Localization::FILE_NAME), "");
    EXPECT_EQ(Localization::Format("game.stage", {"9"}), "Level 9");
    EXPECT_FALSE(log.Contains("Localization"));
}

TEST_F(LocalizationTest, WordsAndFormats) {
    ASSERT_EQ(Localization::Load(Write(R"({"en": {"hi": "Hello", "two": "{1}, {0} and {0}",
                                           "odd": "{x} {} {2} {0", "stage": "Stage {0}"}})")),
              "");
    EXPECT_EQ(Localization::Word("hi"), "Hello");
    EXPECT_EQ(Localization::Format("stage", {"12"}), "Stage 12");
    // Arguments are picked by number, so they may appear in another order than given and more than
    // once.
    EXPECT_EQ(Localization::Format("two", {"a", "b"}), "b, a and a");
    // What names no argument stays as written: {x} and {} hold no number, {2} lies past the single
    // argument, and the last {0 is never closed.
    EXPECT_EQ(Localization::Format("odd", {"a"}), "{x} {} {2} {0");
    EXPECT_EQ(Localization::Format("hi", {}), "Hello");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(LocalizationTest, AMissingKeyGivesTheKeyAndAWarning) {
    ASSERT_EQ(Localization::Load(Write(R"({"en": {}})")), "");
    EXPECT_EQ(Localization::Word("menu.play"), "menu.play");
    // The missing key itself serves as the pattern, so its {0} is still filled in.
    EXPECT_EQ(Localization::Format("game.stage {0}", {"3"}), "game.stage 3");
    // One warning for each of the two lookups, Word and Format.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.Contains("no word for key \"menu.play\""));
}

TEST_F(LocalizationTest, WordsALanguageLacksAreShownInEnglishWithOneWarning) {
    const auto file = Write(R"({"en": {"a": "One", "b": "Two", "c": "Three"}, "de": {"a": "Eins"}})");
    ASSERT_EQ(Localization::Load(file, "de"), "");
    EXPECT_EQ(Localization::Language(), "de");
    EXPECT_EQ(Localization::Word("a"), "Eins");
    EXPECT_EQ(Localization::Word("b"), "Two");
    EXPECT_EQ(Localization::Word("c"), "Three");
    // The warning counts both missing words, b and c, and looking them up adds no line of its own.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("lacks 2 word(s) in \"de\""));
}

// Every shipped language has every English word, so none falls back.
TEST_F(LocalizationTest, TheShippedLanguagesAreComplete) {
    for (const char* language : {"en", "de", "fr", "es"}) {
        SCOPED_TRACE(language);
        // Without this, a warning from one language would fail the check for those after it.
        log.Clear();
        ASSERT_EQ(Localization::Load(ShippedContentDir() / Localization::FILE_NAME, language), "");
        EXPECT_EQ(Localization::Language(), language);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST_F(LocalizationTest, TheLanguageComesFromTheLocaleVariablesInTheirOrder) {
    // A nullptr means that the variable is not set at all.
    struct Case {
        const char *language, *all, *messages, *lang;
        std::string expected;
    };
    // LANGUAGE is a list and is asked first, then LC_ALL, LC_MESSAGES and LANG. The language is
    // the lower-case part before the country, so "::x:DE_at" passes over x and gives "de". C and
    // POSIX name no language: C in LANGUAGE leads on to LANG, and with nothing else left the
    // result is "en".
    const std::vector<Case> cases{
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, nullptr, "fr_CA.UTF-8", "de_DE.UTF-8", "fr"},
        {nullptr, "es_ES@euro", "fr_FR", "de_DE", "es"},
        {nullptr, "", "", "pt_BR", "pt"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
        {"fr:de", "es_ES", nullptr, "de_DE", "fr"},
        {"::x:DE_at", nullptr, nullptr, "fr_FR", "de"},
        {"", nullptr, nullptr, "fr_FR", "fr"},
        {"C", nullptr, nullptr, "es_ES", "es"},
    };
    // Unsetting matters as much as setting, or a value from the case before would still count in
    // the next one.
    auto set = [](const char* name, const char* value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    for (const Case& c : cases) {
        set("LANGUAGE", c.language);
        set("LC_ALL", c.all);
        set("LC_MESSAGES", c.messages);
        set("LANG", c.lang);
        EXPECT_EQ(Localization::SystemLanguage(), c.expected)
            << (c.language != nullptr ? c.language : "-") << " " << (c.lang != nullptr ? c.lang : "none");
    }
    // The environment belongs to the whole process, so the last case's values are not left for
    // later tests.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
}

TEST_F(LocalizationTest, AnotherLanguageIsChosenOrTheDefaultStandsIn) {
    const auto file = Write(R"({"en": {"k": "Level"}, "de": {"k": "Stufe"}})");
    ASSERT_EQ(Localization::Load(file, "de"), "");
    EXPECT_EQ(Localization::Word("k"), "Stufe");
    // An unknown language is not an error: the load succeeds, the English words are used and a
    // warning names the language.
    ASSERT_EQ(Localization::Load(file, "fr"), "");
    EXPECT_EQ(Localization::Word("k"), "Level");
    EXPECT_TRUE(log.Contains("has no language \"fr\""));
}

TEST_F(LocalizationTest, AMalformedTableIsAContentErrorNamingFileAndField) {
    // A good table comes first so that each failed load can be shown to leave it in place: "k"
    // must still give "kept".
    ASSERT_EQ(Localization::Load(Write(R"({"en": {"k": "kept"}})")), "");
    const std::string file = (dir.path / "localization.json").string();
    struct Case {
        const char* text;
        std::string error;
    };
    const Case cases[] = {
        {R"({"en": {"k": "x",}})", file + ": is not valid JSON"},
        {R"(["en"])", file + ": the top level must be an object of languages"},
        {R"({"en": "Level"})", file + ": \"en\" must be an object of words"},
        {R"({"en": {"game.stage": 3}})", file + ": \"en\".\"game.stage\" must be a text"},
        {R"({"en": {}, "de": {"k": null}})", file + ": \"de\".\"k\" must be a text"},
        {R"({"de": {"k": "Stufe"}})", file + ": \"en\" is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Localization::Load(Write(c.text)), c.error);
        EXPECT_EQ(Localization::Word("k"), "kept");
    }
    // One byte over the limit. The word of MAX_WORD_BYTES below is accepted, so the limit itself
    // still counts as valid.
    EXPECT_EQ(Localization::Load(Write(R"({"en": {"k": ")" + std::string(501, 'x') + R"("}})")),
              file + ": \"en\".\"k\" must be a text of at most 500 bytes");
    EXPECT_EQ(Localization::Word("k"), "kept");
    const std::string longest(Localization::MAX_WORD_BYTES, 'x');
    EXPECT_EQ(Localization::Load(Write(R"({"en": {"k": ")" + longest + R"("}})")), "") << "the longest word";
    EXPECT_EQ(Localization::Word("k"), longest);
    const std::string missing = (dir.path / "none.json").string();
    EXPECT_EQ(Localization::Load(missing), missing + ": cannot be read");
}

}  // namespace
