/*
 * Checks that the static Prefs calls reach whichever store is current, how they behave with no
 * store, and how the default data directory is chosen from the environment. The current store and
 * the environment variables are shared by the whole process, so the fixture clears the first after
 * each test and ScopedEnv puts back the second.
 */
#include "platform/storage/Prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/engine/Debug.h"

namespace {

class PrefsTest : public ::testing::Test {
protected:
    // Prefs is given a bare pointer while the test body owns the store, so the pointer has to be
    // cleared before the next test can use it.
    void TearDown() override { Prefs::SetStore(nullptr); }
};

TEST_F(PrefsTest, ForwardsToTheCurrentStore) {
    auto store = KeyValueStore::InMemory();
    Prefs::SetStore(store.get());
    EXPECT_EQ(Prefs::Store(), store.get());
    EXPECT_EQ(Prefs::GetInt("TANDEM_ADS_ENABLED", 1), 1);
    EXPECT_TRUE(Prefs::SetInt("TANDEM_ADS_ENABLED", 0));
    EXPECT_TRUE(Prefs::SetFloat("f", 0.5f));
    EXPECT_TRUE(Prefs::SetString("s", "text"));
    // The default of 1 differs from the stored 0, so a lost write would show.
    EXPECT_EQ(store->GetInt("TANDEM_ADS_ENABLED", 1), 0);
    EXPECT_EQ(Prefs::GetFloat("f"), 0.5f);
    EXPECT_EQ(Prefs::GetString("s"), "text");
    EXPECT_TRUE(Prefs::HasKey("s"));
    EXPECT_TRUE(Prefs::DeleteKey("s"));
    EXPECT_FALSE(store->HasKey("s"));
}

TEST_F(PrefsTest, WithoutAStoreReadsGiveDefaultsAndWritesReportOneError) {
    Prefs::SetStore(nullptr);
    LogCapture log;
    EXPECT_EQ(Prefs::GetInt("a", 4), 4);
    EXPECT_EQ(Prefs::GetFloat("a", 0.25f), 0.25f);
    EXPECT_EQ(Prefs::GetString("a", "d"), "d");
    EXPECT_FALSE(Prefs::HasKey("a"));
    // Reads without a store are silent; only the writes below are reported.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(Prefs::SetInt("a", 1));
    EXPECT_FALSE(Prefs::SetString("a", "x"));
    EXPECT_FALSE(Prefs::DeleteKey("a"));
    // Three writes were refused but one line was logged. The assertion also guards the index on
    // the next line.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
}

// Sets or clears one environment variable for the life of the object.
class ScopedEnv {
public:
    // An absent value unsets the variable, which is a different case from setting it to an empty
    // string.
    ScopedEnv(const char* name, std::optional<std::string> value) : _name(name) {
        // The old value is copied at once, because setenv and unsetenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name)) _old = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept and the destructor uses it, so the name must outlive the object, as
    // a string literal does.
    const char* _name;
    std::optional<std::string> _old;
};

TEST(DefaultDataDirTest, FollowsXdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> home;
        std::string expected;
    };
    // An absolute XDG_DATA_HOME wins; a relative, empty or unset one falls back to HOME. So
    // "relative/data" with /home/me gives /home/me/.local/share/sinkhole, and without an absolute
    // HOME the result is empty.
    const std::vector<Case> cases = {
        {"/xdg/data", "/home/me", "/xdg/data/sinkhole"},
        {"relative/data", "/home/me", "/home/me/.local/share/sinkhole"},
        {"", "/home/me", "/home/me/.local/share/sinkhole"},
        {std::nullopt, "/home/me", "/home/me/.local/share/sinkhole"},
        {std::nullopt, std::nullopt, ""},
        {std::nullopt, "relative", ""},
    };
    for (const Case& c : cases) {
        // Both variables are restored at the end of each turn, so no case sees the values of the
        // one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome);
        ScopedEnv home("HOME", c.home);
        LogCapture log;
        EXPECT_EQ(DefaultDataDir(), std::filesystem::path(c.expected)) << c.xdgDataHome.value_or("(unset)");
        // Finding no directory is logged exactly once, and a fallback to HOME is not logged.
        EXPECT_EQ(log.Lines().size(), c.expected.empty() ? 1u : 0u);
    }
}

}  // namespace
