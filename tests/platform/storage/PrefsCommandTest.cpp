/*
 * Runs the prefs command against a real KeyValueStore and checks its exit code, standard output
 * and standard error together. In these cases 0 means done, 1 means that a key is missing or the
 * store refuses, and 2 means that the arguments cannot be accepted. The fixture fills a store with
 * one entry of each kind, and LISTING is the exact listing of that content, so the two must change
 * together. The later tests build their own stores to cover control characters, read-only stores
 * and stores that failed to open.
 */
#include "platform/storage/PrefsCommand.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/TempDir.h"

namespace {

// RunCommand fills this by position, so the order of the fields matters.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Each call gets fresh streams, so text from an earlier command cannot satisfy a later check,
// while changes to the store carry over from call to call.
Outcome RunCommand(KeyValueStore& store, const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = RunPrefsCommand(store, args, out, err);
    return {exitCode, out.str(), err.str()};
}

class PrefsCommandTest : public ::testing::Test {
protected:
    // The text holds a newline, a tab and a backslash, the characters that would otherwise break a
    // listing of one line per entry with tabs between the fields.
    void SetUp() override {
        store->SetInt("alpha", 5);
        store->SetFloat("beta", 0.1f);
        store->SetString("gamma", "two\nlines\tand a \\ tab");
    }
    std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
};

// A doubled backslash here is one in the output: the newline in gamma is shown as a backslash and
// an n, and its single backslash as two. The float must print as 0.1, not as the longer decimal
// expansion of the stored value.
const std::string LISTING = "alpha\tint\t5\nbeta\tfloat\t0.1\ngamma\ttext\ttwo\\nlines\\tand a \\\\ tab\n";

TEST_F(PrefsCommandTest, ReadsAndRefusals) {
    // errContains is only a substring, and an empty one matches any text, which is why successful
    // cases get a separate check that the error stream is empty.
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string errContains;
    };
    // The refused numbers sit at the limits: 2147483648 is one more than the largest 32-bit signed
    // integer, 1e39 is beyond the largest float of about 3.4e38, and "12abc" and "0.5 " show that
    // the whole argument has to be a number.
    const std::vector<Case> cases = {
        {{"list"}, 0, LISTING, ""},
        {{"get", "alpha"}, 0, "5\n", ""},
        {{"get", "beta"}, 0, "0.1\n", ""},
        {{"get", "gamma"}, 0, "two\\nlines\\tand a \\\\ tab\n", ""},
        {{"get", "missing"}, 1, "", "no key \"missing\""},
        {{"delete", "missing"}, 1, "", "no key \"missing\""},
        {{}, 2, "", "usage:"},
        {{"frobnicate"}, 2, "", "usage:"},
        {{"list", "extra"}, 2, "", "usage:"},
        {{"get"}, 2, "", "usage:"},
        {{"get", "alpha", "beta"}, 2, "", "usage:"},
        {{"delete"}, 2, "", "usage:"},
        {{"set", "k", "int"}, 2, "", "usage:"},
        {{"set", "k", "int", "1", "2"}, 2, "", "usage:"},
        {{"set", "k", "bool", "1"}, 2, "", "unknown kind \"bool\""},
        {{"set", "alpha", "int", "12abc"}, 2, "", "not a 32-bit integer"},
        {{"set", "alpha", "int", "2147483648"}, 2, "", "not a 32-bit integer"},
        {{"set", "alpha", "int", ""}, 2, "", "not a 32-bit integer"},
        {{"set", "beta", "float", "nan"}, 2, "", "not a finite float"},
        {{"set", "beta", "float", "1e39"}, 2, "", "not a finite float"},
        {{"set", "beta", "float", "0.5 "}, 2, "", "not a finite float"},
        // The game reads its settings as text only; a number there would be ignored without a word.
        {{"set", "settings_current level", "int", "5"}, 2, "", "stored as text"},
        {{"set", "settings_music", "float", "0.5"}, 2, "", "stored as text"},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets make empty arguments and trailing spaces visible in a failure, as in
        // [set][beta][float][0.5 ].
        for (const std::string& arg : c.args) shown += "[" + arg + "]";
        const Outcome outcome = RunCommand(*store, c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << shown;
        EXPECT_EQ(outcome.out, c.out) << shown;
        EXPECT_NE(outcome.err.find(c.errContains), std::string::npos) << shown << ": " << outcome.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(outcome.err, "") << shown;
        }
        // Nothing that failed changed the store.
        EXPECT_EQ(RunCommand(*store, {"list"}).out, LISTING) << shown;
    }
}

TEST_F(PrefsCommandTest, SetAndDeleteChangeTheStore) {
    EXPECT_EQ(RunCommand(*store, {"set", "alpha", "int", "-12"}).exitCode, 0);
    EXPECT_EQ(RunCommand(*store, {"set", "beta", "float", "2.5e-3"}).exitCode, 0);
    EXPECT_EQ(RunCommand(*store, {"set", "it's", "text", "'); DROP TABLE prefs; --"}).exitCode, 0);
    // gamma held text until now, so set replaces the kind of an entry along with its value.
    EXPECT_EQ(RunCommand(*store, {"set", "gamma", "int", "7"}).exitCode, 0);
    EXPECT_EQ(store->GetInt("alpha"), -12);
    EXPECT_EQ(store->GetFloat("beta"), 0.0025f);
    // The quotes and the SQL in key and value come back unchanged, as plain data.
    EXPECT_EQ(store->GetString("it's"), "'); DROP TABLE prefs; --");
    EXPECT_EQ(store->GetInt("gamma"), 7);
    EXPECT_EQ(RunCommand(*store, {"delete", "gamma"}).exitCode, 0);
    EXPECT_EQ(RunCommand(*store, {"list"}).out,
              "alpha\tint\t-12\nbeta\tfloat\t0.0025\nit's\ttext\t'); DROP TABLE prefs; --\n");
}

// A store file is outside input: nothing it holds may reach the terminal as a control sequence.
TEST(PrefsCommandOutputTest, ControlCharactersAreEscaped) {
    auto store = KeyValueStore::InMemory();
    // The literal is split before 31m because a hex escape takes in every hex digit that follows
    // it. The bytes c2 9b are the UTF-8 form of the control character U+009B, ff can never occur
    // in UTF-8, and the last two words hold an accented letter and a euro sign.
    store->SetString("title\x1b]0;x\x07", "\x1b[2J\xc2\x9b" "31m \xff\x7f caf\xc3\xa9 \xe2\x82\xac");
    const std::string shown = "title\\x1b]0;x\\x07";
    // Control bytes and the invalid byte appear as \x and two digits, U+009B as its code point,
    // and printable non-ASCII characters pass through untouched.
    const std::string value = "\\x1b[2J\\u009b31m \\xff\\x7f caf\xc3\xa9 \xe2\x82\xac";
    EXPECT_EQ(RunCommand(*store, {"list"}).out, shown + "\ttext\t" + value + "\n");
    // The key is given in its raw form, not in the escaped form that list prints.
    EXPECT_EQ(RunCommand(*store, {"get", "title\x1b]0;x\x07"}).out, value + "\n");
}

TEST(PrefsCommandSettingsTest, ASettingStoredAsTextIsAccepted) {
    auto store = KeyValueStore::InMemory();
    EXPECT_EQ(RunCommand(*store, {"set", "settings_current level", "text", "5"}).exitCode, 0);
    EXPECT_EQ(store->GetString("settings_current level"), "5");
}

// A store that can only be read answers get and list, and refuses set and delete with exit code 1.
TEST(PrefsCommandReadOnlyTest, ChangesAreRefusedAndReadsWork) {
    TempDir dir;
    KeyValueStore::Open(dir.path)->SetString("settings_current level", "4");
    // The callback answers false for every path, which makes this store read-only although the
    // directory already holds a value.
    auto store = KeyValueStore::Open(dir.path, std::chrono::system_clock::now(),
                                     [](const std::filesystem::path&) { return false; });
    ASSERT_TRUE(store->IsReadOnly());
    EXPECT_EQ(RunCommand(*store, {"get", "settings_current level"}).out, "4\n");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"set", "settings_current level", "text", "9"}, {"delete", "settings_current level"}}) {
        const Outcome outcome = RunCommand(*store, args);
        EXPECT_EQ(outcome.exitCode, 1) << args[0];
        EXPECT_NE(outcome.err.find("can only be read"), std::string::npos) << outcome.err;
    }
    // A fresh store on the same directory still finds 4, so neither the set to 9 nor the delete
    // reached the disk.
    EXPECT_EQ(KeyValueStore::Open(dir.path)->GetString("settings_current level"), "4");
}

TEST(PrefsCommandFallbackTest, AStoreThatCouldNotOpenItsFileRefusesEveryVerb) {
    TempDir dir;
    dir.Write("a file", "");
    // The path names an ordinary file where a directory is needed, so the store becomes a
    // fallback. Unlike a read-only store it refuses even list and get.
    auto store = KeyValueStore::Open(dir.path / "a file");
    ASSERT_TRUE(store->IsFallback());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"list"}, {"get", "k"}, {"set", "k", "int", "1"}, {"delete", "k"}}) {
        const Outcome outcome = RunCommand(*store, args);
        EXPECT_EQ(outcome.exitCode, 1) << args[0];
        EXPECT_NE(outcome.err.find("could not be opened"), std::string::npos) << args[0];
    }
    // The refused set must not have left its value in the fallback's memory either.
    EXPECT_FALSE(store->HasKey("k"));
}

}  // namespace
