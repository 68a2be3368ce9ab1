/*
 * Checks how the operator's settings are validated, read and shown. Values come in one at a time
 * through Set, as a JSON object through ParseOperatorSettings, or as NAME=VALUE texts through
 * ParseSetting, whose results are applied to the settings in a separate step. All three report a
 * fault as text, and an empty text means the value was accepted, so a caller looks at the error
 * before using the result. The last tests cover hiding secret values and the one live address from
 * which four service addresses are filled.
 */
#include "platform/device/OperatorSettings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "support/ShippedContent.h"

namespace {

// One value offered to one setting, and whether it must be accepted.
struct ValueCase {
    const char* name;
    const char* value;
    bool valid;
};

TEST(OperatorSettingsTest, ValuesAreCheckedByTheirKind) {
    // The rules differ by setting. A package-style name needs two or more words joined by dots,
    // none empty or starting with a digit, so com.9lives fails on its second word. A base address
    // must end in a slash, and may be empty where an identifier may not. A file: address is taken
    // for remoteConfig.url but refused for the stats and collector addresses.
    const ValueCase cases[] = {
        {"app.identifier", "com.example.game", true},
        {"app.identifier", "com.example.game_2", true},
        {"app.identifier", "game", false},
        {"app.identifier", "", false},
        {"app.identifier", "com..game", false},
        {"app.identifier", "com.9lives", false},
        {"app.identifier", "com.ex ample", false},
        {"stats.baseAddress", "", true},
        {"stats.baseAddress", "https://stats.example.com/games/", true},
        {"stats.baseAddress", "https://stats.example.com/games", false},
        {"stats.baseAddress", "file:///tmp/", false},
        {"remoteConfig.url", "file:///srv/config.json", true},
        {"remoteConfig.url", "http://127.0.0.1:8080/config", true},
        {"remoteConfig.url", "ftp://example.com/config", false},
        {"remoteConfig.url", "https://", false},
        {"analytics.collectorUrl", "http://127.0.0.1:4318", true},
        {"analytics.collectorUrl", "file:///tmp/x", false},
        {"analytics.collectorUrl", "http://a.invalid b", false},
        {"ads.serverUrl", "", true},
        {"ads.sdkKey", "K3y with spaces-ok", true},
        {"ads.sdkKey", "line\nbreak", false},
        {"consent.publisherId", "pub-1234", true},
        {"consent.pluginClass", "com.publisher.Consent", true},
        {"consent.pluginClass", "com.publisher.", false},
        {"store.webAddress", "https://store.example.com/app/", true},
        {"store.webAddress", "market://details", false},
        // The game appends its own path to these: a query or a fragment would send it elsewhere.
        {"store.webAddress", "https://store.example.com/app?id=1", false},
        {"stats.baseAddress", "https://stats.example.com/games/?key=1/", false},
        {"stats.baseAddress", "https://stats.example.com/games/#/", false},
        {"analytics.collectorUrl", "http://127.0.0.1:4318/?tenant=1", false},
        {"analytics.collectorUrl", "http://127.0.0.1:4318/#x", false},
        {"live.address", "https://live.example.com/?x", false},
        // Used as they are: a query is the server's business, a fragment is never sent.
        {"remoteConfig.url", "https://config.example.com/c?app=holes", true},
        {"remoteConfig.url", "https://config.example.com/c#latest", false},
        {"ads.serverUrl", "https://ads.example.com/feed?app=holes", true},
        {"ads.serverUrl", "https://ads.example.com/feed#x", false},
    };
    for (const ValueCase& c : cases) {
        // Fresh settings for each row, so no row depends on what an earlier one left behind.
        OperatorSettings settings;
        std::string error = settings.Set(c.name, c.value);
        EXPECT_EQ(error.empty(), c.valid) << c.name << " = " << c.value << ": " << error;
        if (!c.valid) {
            EXPECT_NE(error.find(c.name), std::string::npos) << "the error names the setting";
        }
    }
    OperatorSettings settings;
    // Names are matched with their case: ads.sdkKey exists, ads.sdkkey does not.
    EXPECT_EQ(settings.Set("ads.sdkkey", "x"), "unknown setting ads.sdkkey");
}

// Each limit through the settings file: the value at it is taken, the next one beyond refused naming the
// setting.
TEST(OperatorSettingsTest, EveryLimitTakesTheValueAtItAndRefusesTheNextOne) {
    // Builds a file with this one setting. Going through the JSON library takes care of the
    // quoting, whatever the value holds.
    auto error = [](std::string_view name, const std::string& value) {
        return ParseOperatorSettings(nlohmann::json{{name, value}}.dump()).error;
    };
    // Every value holds at most 2048 bytes. Each setting's value of any length: its kind's start, filler
    // and end.
    constexpr size_t LONGEST = 2048;
    // The fixed parts that make a value acceptable for its setting, so that length is the only
    // thing that can get it refused.
    struct Kind {
        std::string_view name;
        std::string start;
        std::string end;
    };
    const Kind kinds[] = {
        {"live.address", "https://live.invalid/", ""},
        {"app.identifier", "com.", ""},
        {"stats.baseAddress", "https://stats.invalid/", "/"},
        {"remoteConfig.url", "file:///srv/", ""},
        {"analytics.collectorUrl", "http://collector.invalid/", ""},
        {"ads.serverUrl", "https://ads.invalid/", ""},
        {"ads.sdkKey", "", ""},
        {"consent.publisherId", "", ""},
        {"consent.pluginClass", "com.", ""},
        {"store.webAddress", "https://store.invalid/", ""},
    };
    // Goes through the settings the program itself lists, not the table above, so a newly added
    // one cannot be left out unnoticed.
    for (const SettingDescription& setting : OperatorSettingNames()) {
        SCOPED_TRACE(setting.name);
        const Kind* kind = nullptr;
        for (const Kind& k : kinds)
            if (k.name == setting.name) kind = &k;
        // Must stop the test here, because the lambda below reads through this pointer.
        ASSERT_NE(kind, nullptr) << "a new setting needs its row here";
        auto ofLength = [&](size_t length) {
            // For stats.baseAddress at 2048 the start takes 22 characters and the end 1, which
            // leaves 2025 of filler. The length must not be less than start and end together, or
            // the unsigned subtraction would wrap around.
            return kind->start + std::string(length - kind->start.size() - kind->end.size(), 'a') + kind->end;
        };
        EXPECT_EQ(error(setting.name, ofLength(LONGEST)), "");
        // 2049 bytes: one more letter of filler is the only difference from the value accepted
        // above.
        EXPECT_NE(error(setting.name, ofLength(LONGEST + 1)).find(setting.name), std::string::npos);
    }

    // An address needs something after its scheme; a package name two words.
    const ValueCase edges[] = {
        {"remoteConfig.url", "https://127.0.0.1", true},
        {"remoteConfig.url", "https://", false},
        {"remoteConfig.url", "file://a", true},
        {"remoteConfig.url", "file://", false},
        {"analytics.collectorUrl", "http://127.0.0.1", true},
        {"analytics.collectorUrl", "http://", false},
        {"app.identifier", "a.b", true},
        {"app.identifier", "ab", false},
    };
    for (const ValueCase& c : edges) {
        const std::string found = error(c.name, c.value);
        EXPECT_EQ(found.empty(), c.valid) << c.name << " = " << c.value << ": " << found;
    }
}

TEST(OperatorSettingsTest, ErrorsNeverRepeatTheValue) {
    OperatorSettings settings;
    // The control character at the end is what gets the value refused. The rest looks like a real
    // key, which must not turn up in an error that may be printed or logged.
    std::string error = settings.Set("ads.sdkKey", "top-secret\x01");
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find("top-secret"), std::string::npos);
    EXPECT_EQ(settings.adsSdkKey, "") << "a rejected value changes nothing";
}

TEST(OperatorSettingsTest, FilesAreOneObjectOfTexts) {
    ParsedOperatorSettings parsed =
        ParseOperatorSettings(R"({"remoteConfig.url": "file:///c.json", "ads.sdkKey": "k"})");
    EXPECT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.remoteConfigUrl, "file:///c.json");
    EXPECT_EQ(parsed.settings.adsSdkKey, "k");
    // Compared with freshly made settings, so the test does not have to repeat the default.
    EXPECT_EQ(parsed.settings.appIdentifier, OperatorSettings{}.appIdentifier)
        << "left out keeps its default";

    // One fault for each thing checked: the JSON itself, the outer object, the type of a value,
    // the name of a setting, and last the value by its own rule.
    const std::pair<const char*, const char*> faults[] = {
        {R"({"remoteConfig.url": )", "not valid JSON"},
        {R"(["app.identifier"])", "must be one JSON object"},
        {R"({"ads.sdkKey": 5})", "setting ads.sdkKey must be a text"},
        {R"({"ads.unknown": ""})", "unknown setting ads.unknown"},
        {R"({"app.identifier": "x"})", "setting app.identifier must be a package-style name"},
    };
    // Looks for the text anywhere in the error, so more detail may stand around it.
    for (const auto& [text, expected] : faults)
        EXPECT_NE(ParseOperatorSettings(text).error.find(expected), std::string::npos) << text;
}

TEST(OperatorSettingsTest, TheShippedFileHoldsEverySettingWithItsDefault) {
    ParsedOperatorSettings shipped = LoadOperatorSettings(ShippedContentDir());
    ASSERT_EQ(shipped.error, "");
    // The defaults in the code are the measure: changing one of the two compared here means
    // changing the shipped file along with it.
    OperatorSettings defaults;
    EXPECT_EQ(shipped.settings.appIdentifier, defaults.appIdentifier);
    EXPECT_EQ(shipped.settings.consentPluginClass, defaults.consentPluginClass);
    // These three are compared with empty, not with the defaults: the shipped file must name no
    // remote config, collector or stats address.
    EXPECT_TRUE(shipped.settings.remoteConfigUrl.empty());
    EXPECT_TRUE(shipped.settings.analyticsCollectorUrl.empty());
    EXPECT_TRUE(shipped.settings.statsBaseAddress.empty());
}

TEST(OperatorSettingsTest, ASettingIsParsedOnceAndAppliesWithoutFault) {
    ParsedSetting key = ParseSetting("ads.sdkKey=a=b");
    ASSERT_EQ(key.error, "");
    EXPECT_EQ(key.setting, (SettingValue{"ads.sdkKey", "a=b"})) << "only the first = splits";
    OperatorSettings settings;
    // ParseSetting has already checked the name and the value, so there is no error left to handle
    // when the setting is applied.
    key.setting.ApplyTo(settings);
    EXPECT_EQ(settings.adsSdkKey, "a=b");
    EXPECT_EQ(ParseSetting("store.webAddress").error, "takes NAME=VALUE");
    // An empty name is treated like a missing equals sign, not as an unknown setting.
    EXPECT_EQ(ParseSetting("=x").error, "takes NAME=VALUE");
    EXPECT_EQ(ParseSetting("nope=1").error, "unknown setting nope");
    // The whole error is compared, which also shows that the value is not part of it.
    EXPECT_EQ(ParseSetting("ads.sdkKey=top-secret\x01").error,
              "setting ads.sdkKey must not hold control characters");
}

TEST(OperatorSettingsTest, SecretsAreShownAsSet) {
    EXPECT_TRUE(IsSecretSetting("ads.sdkKey"));
    EXPECT_FALSE(IsSecretSetting("ads.serverUrl"));
    EXPECT_FALSE(IsSecretSetting("ads.sdkkey"));
    EXPECT_EQ(ShownSetting({"ads.sdkKey", "k"}), "ads.sdkKey=(set)");
    // An empty secret is shown as empty, so the output still tells whether a key was given.
    EXPECT_EQ(ShownSetting({"ads.sdkKey", ""}), "ads.sdkKey=");
    EXPECT_EQ(ShownSetting({"store.webAddress", "https://a.invalid/"}),
              "store.webAddress=https://a.invalid/");
    // HideSecrets works on whole command-line texts. The name counts only where it does not
    // continue a longer word: xads.sdkKey is left alone, but the search goes on and finds
    // ads.sdkKey after the comma. What is hidden runs past spaces, so "k k" goes completely.
    const std::pair<const char*, const char*> texts[] = {
        {"ads.sdkKey=k", "ads.sdkKey=(set)"},
        {"--setting=ads.sdkKey=k k", "--setting=ads.sdkKey=(set)"},
        {"--setting=ads.sdkKey=", "--setting=ads.sdkKey="},
        {"xads.sdkKey=k", "xads.sdkKey=k"},
        {"xads.sdkKey=k,ads.sdkKey=j", "xads.sdkKey=k,ads.sdkKey=(set)"},
        {"ads.serverUrl=http://a.invalid/", "ads.serverUrl=http://a.invalid/"},
    };
    for (const auto& [text, shown] : texts) EXPECT_EQ(HideSecrets(text), shown) << text;
}

}  // namespace

namespace {

// The command line's --setting texts, checked and applied as the game does.
OperatorSettings WithSettings(OperatorSettings settings, std::initializer_list<const char*> texts) {
    // All texts are parsed first and applied together in one call, because live.address must give
    // way to a service address set beside it, whichever comes first.
    std::vector<SettingValue> given;
    for (const char* text : texts) {
        ParsedSetting parsed = ParseSetting(text);
        EXPECT_EQ(parsed.error, "") << text;
        given.push_back(parsed.setting);
    }
    ApplySettings(settings, given);
    // The settings came in by value, so the caller's own stay as they were and only this copy
    // carries the changes.
    return settings;
}

TEST(OperatorSettingsTest, LiveAddressFillsTheFourServiceAddressesAndEachCanStillBeSetBesideIt) {
    OperatorSettings settings = WithSettings(
        {}, {"stats.baseAddress=https://stats.example.com/", "live.address=http://127.0.0.1:8780/"});
    EXPECT_EQ(settings.statsBaseAddress, "https://stats.example.com/");  // given beside it, in any order
    // The slash at the end of the live address is not doubled here, and the collector address
    // below comes out without it.
    EXPECT_EQ(settings.remoteConfigUrl, "http://127.0.0.1:8780/remote-config");
    EXPECT_EQ(settings.analyticsCollectorUrl, "http://127.0.0.1:8780");
    EXPECT_EQ(settings.adsServerUrl, "http://127.0.0.1:8780/ads/house.json");

    ParsedOperatorSettings file = ParseOperatorSettings(
        R"({"remoteConfig.url": "file:///srv/remote.json", "live.address": "https://live.example.com"})");
    ASSERT_EQ(file.error, "");
    // This live address has no slash at the end, and one is put in before the service's path.
    EXPECT_EQ(file.settings.statsBaseAddress, "https://live.example.com/stats/");
    EXPECT_EQ(file.settings.remoteConfigUrl, "file:///srv/remote.json");

    // Emptying live.address later also takes back what it had filled in: the ads address from the
    // file's live.example.com is gone, not kept from before.
    EXPECT_TRUE(WithSettings(file.settings, {"live.address="}).adsServerUrl.empty());
    EXPECT_NE(ParseSetting("live.address=file:///tmp").error.find("live.address"), std::string::npos);
}

}  // namespace
