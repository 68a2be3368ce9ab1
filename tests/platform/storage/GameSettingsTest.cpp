/*
 * Checks how the typed settings in GameSettings and the key-value store behind Prefs stay in step.
 * Init loads the settings from whichever store Prefs holds, and each accepted write goes straight
 * back to that store as text under the key "settings_" plus the setting's name. The tests write to
 * the store directly and call Attach to act out a new start of the program, or write through
 * GameSettings and look at the store's entries. Both sides are static, so the fixture has to bind
 * them before each test and release them afterwards.
 */
#include "platform/storage/GameSettings.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/Debug.h"
#include "platform/storage/Prefs.h"

namespace {

const std::string UNKNOWN_KEY = "[GameSettings]: Unknown setting key!";

class GameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Attach(); }
    // The store dies with the fixture while the static Prefs would still point at it, so it is
    // detached here. Init must come second: without a store it puts the defaults back, so no value
    // leaks into the next test.
    void TearDown() override {
        Prefs::SetStore(nullptr);
        GameSettings::Init();
    }
    // Binds the settings to the store, as the program does at start.
    void Attach() {
        // The store has to be set before Init, because Init reads the settings from the store that
        // Prefs holds at that moment.
        Prefs::SetStore(store.get());
        GameSettings::Init();
    }

    std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
};

TEST_F(GameSettingsTest, AnEmptyStoreGivesTheDefaultsAndGainsNothing) {
    EXPECT_EQ(GameSettings::GetFloat("music"), 1.0f);
    EXPECT_EQ(GameSettings::GetFloat("sound"), 1.0f);
    EXPECT_TRUE(GameSettings::GetBool("vibration"));
    EXPECT_EQ(GameSettings::GetInt("current level"), 1);
    EXPECT_FALSE(GameSettings::GetBool("no_ads"));
    // Neither Init nor reading a default writes anything, so a setting that was not touched has no
    // row.
    EXPECT_TRUE(store->List().empty());
}

TEST_F(GameSettingsTest, EachWriteIsStoredAtOnceAsText) {
    struct Case {
        std::function<void()> write;
        std::string storeKey;
        std::string text;
    };
    // The rows pin the text format: booleans are capitalised, and a float is written in the short
    // form that reads back as the same float, so 0.35f gives "0.35" and not the digits of its
    // nearest binary value. The space in "current level" is kept in the store's key.
    const std::vector<Case> cases = {
        {[] { GameSettings::SetBool("vibration", false); }, "settings_vibration", "False"},
        {[] { GameSettings::SetBool("no_ads", true); }, "settings_no_ads", "True"},
        {[] { GameSettings::SetInt("current level", 42); }, "settings_current level", "42"},
        {[] { GameSettings::SetInt("current level", -3); }, "settings_current level", "-3"},
        {[] { GameSettings::SetFloat("music", 0.35f); }, "settings_music", "0.35"},
        {[] { GameSettings::SetFloat("sound", 0.0f); }, "settings_sound", "0"},
    };
    for (const Case& c : cases) {
        c.write();
        const std::optional<PrefEntry> entry = store->Find(c.storeKey);
        ASSERT_TRUE(entry) << c.storeKey;
        // Numbers and booleans are stored as text too, not under the store's own int or float
        // kinds.
        EXPECT_EQ(entry->kind, "text");
        EXPECT_EQ(entry->value, c.text);
    }
    // Reads see the last write: "current level" was set to 42 and then to -3, so -3 remains.
    EXPECT_FALSE(GameSettings::GetBool("vibration"));
    EXPECT_EQ(GameSettings::GetInt("current level"), -3);
    EXPECT_EQ(GameSettings::GetFloat("music"), 0.35f);
}

TEST_F(GameSettingsTest, StoredTextsReplaceTheDefaultsAtInit) {
    store->SetString("settings_music", "0.1");
    store->SetString("settings_sound", "0.25");
    store->SetString("settings_vibration", "False");
    store->SetString("settings_current level", "12");
    // Reading is more lenient than writing: lower-case "true" is accepted, although SetBool writes
    // "True".
    store->SetString("settings_no_ads", "true");
    // The texts went into the store behind GameSettings' back, so they count once Init runs again.
    Attach();
    EXPECT_EQ(GameSettings::GetFloat("music"), 0.1f);
    EXPECT_EQ(GameSettings::GetFloat("sound"), 0.25f);
    EXPECT_FALSE(GameSettings::GetBool("vibration"));
    EXPECT_EQ(GameSettings::GetInt("current level"), 12);
    EXPECT_TRUE(GameSettings::GetBool("no_ads"));
}

TEST_F(GameSettingsTest, WrittenValuesComeBackAtTheNextInit) {
    GameSettings::SetFloat("music", 0.1f);
    GameSettings::SetBool("vibration", false);
    GameSettings::SetInt("current level", 8);
    // An Init without a store wipes the values held in memory. The level falls from 8 to 1 here,
    // which proves that the 8 seen after Attach was read from the store.
    Prefs::SetStore(nullptr);
    GameSettings::Init();
    ASSERT_EQ(GameSettings::GetInt("current level"), 1);
    Attach();
    EXPECT_EQ(GameSettings::GetFloat("music"), 0.1f);
    EXPECT_FALSE(GameSettings::GetBool("vibration"));
    EXPECT_EQ(GameSettings::GetInt("current level"), 8);
}

// A value nobody can use is replaced in the store by the default the game plays with, so the store and the
// game agree afterwards (a level "abc" plays level 1, and 1 is what the store then says).
TEST_F(GameSettingsTest, AStoredTextThatDoesNotParseIsReplacedByTheDefault) {
    // "2.5" is a number but not a whole one; it is refused and not cut down to 2.
    for (const char* level : {"abc", "2.5", ""}) {
        SCOPED_TRACE(level);
        store->SetString("settings_current level", level);
        store->SetString("settings_vibration", "no");
        store->SetString("settings_music", "loud");
        // Common float parsers accept "nan", but here it counts as unusable, and the volume falls
        // back to 1.
        store->SetString("settings_sound", "nan");
        // An int 1 is not taken for true: a boolean has to be stored as text.
        store->SetInt("settings_no_ads", 1);
        // The capture starts after the store was filled, so the lines counted below come from
        // Attach alone.
        LogCapture log;
        Attach();
        for (const char* key : {"settings_current level", "settings_vibration", "settings_music",
                                "settings_sound", "settings_no_ads"}) {
            EXPECT_EQ(log.Count("\"" + std::string(key) + "\""), 1u) << key;
        }
        // Together with the count of 1 for each of the five keys, this shows that Init logs
        // nothing else.
        EXPECT_EQ(log.Lines().size(), 5u);
        EXPECT_EQ(GameSettings::GetInt("current level"), 1);
        EXPECT_TRUE(GameSettings::GetBool("vibration"));
        EXPECT_EQ(GameSettings::GetFloat("music"), 1.0f);
        EXPECT_EQ(GameSettings::GetFloat("sound"), 1.0f);
        EXPECT_FALSE(GameSettings::GetBool("no_ads"));
        EXPECT_EQ(store->GetString("settings_current level"), "1");
        EXPECT_EQ(store->GetString("settings_vibration"), "True");
        EXPECT_EQ(store->GetString("settings_music"), "1");
        EXPECT_EQ(store->GetString("settings_no_ads"), "False");
    }
}

// A number stored with another kind (by an older prefs tool) is still the player's value: read, and kept as
// text from then on.
TEST_F(GameSettingsTest, ANumberStoredAsAnotherKindIsReadAndStoredAsText) {
    // The int 4 becomes the text "4" and the float 0.5 the text "0.5" during Attach, without any
    // call to a setter. This leniency is for number settings; the int stored for "no_ads" in the
    // test before is replaced by the default.
    store->SetInt("settings_current level", 4);
    store->SetFloat("settings_music", 0.5f);
    Attach();
    EXPECT_EQ(GameSettings::GetInt("current level"), 4);
    EXPECT_EQ(GameSettings::GetFloat("music"), 0.5f);
    EXPECT_EQ(store->Find("settings_current level")->kind, "text");
    EXPECT_EQ(store->GetString("settings_current level"), "4");
    EXPECT_EQ(store->GetString("settings_music"), "0.5");
}

TEST_F(GameSettingsTest, UnknownKeysAndWrongTypesLogOneErrorReadTheTypeDefaultAndWriteNothing) {
    // Puts one row in the store, so that the comparison at the end has a value that a wrong write
    // could spoil.
    GameSettings::SetInt("current level", 5);
    const std::vector<PrefEntry> before = store->List();
    // A wrong type is treated just like an unknown key. GetInt("music") gives 0, the default of
    // the type, and not 1, the default of the setting. Names are matched exactly: "Music" with a
    // capital and the prefixed "settings_vibration" are both unknown.
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"GetInt unknown", [] { EXPECT_EQ(GameSettings::GetInt("lives"), 0); }},
        {"GetInt of a float", [] { EXPECT_EQ(GameSettings::GetInt("music"), 0); }},
        {"GetFloat of an int", [] { EXPECT_EQ(GameSettings::GetFloat("current level"), 0.0f); }},
        {"GetBool of a float", [] { EXPECT_FALSE(GameSettings::GetBool("sound")); }},
        {"GetBool with the store's key", [] { EXPECT_FALSE(GameSettings::GetBool("settings_vibration")); }},
        {"SetInt unknown", [] { GameSettings::SetInt("lives", 3); }},
        {"SetInt of a bool", [] { GameSettings::SetInt("vibration", 0); }},
        {"SetFloat of an int", [] { GameSettings::SetFloat("current level", 2.0f); }},
        {"SetBool unknown", [] { GameSettings::SetBool("Music", false); }},
    };
    for (const auto& [name, call] : calls) {
        // A new capture for each call, so one line has to come from that call and cannot be made
        // up for by another.
        LogCapture log;
        call();
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u) << name;
        EXPECT_EQ(lines[0].level, LogLevel::Error) << name;
        EXPECT_EQ(lines[0].text, UNKNOWN_KEY) << name;
    }
    const std::vector<PrefEntry> after = store->List();
    // Stops the test before after[0] is read if the row has gone; equal sizes also show that no
    // "settings_lives" row was added.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].value, before[0].value);
    EXPECT_EQ(GameSettings::GetInt("current level"), 5);
    EXPECT_TRUE(GameSettings::GetBool("vibration"));
    EXPECT_EQ(GameSettings::GetFloat("music"), 1.0f);
}

}  // namespace
