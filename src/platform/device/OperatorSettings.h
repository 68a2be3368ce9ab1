#pragma once
// The operator's settings: service addresses, keys and identifiers that a publisher sets for a build, read
// from content/settings.json and overridden for one run with --setting NAME=VALUE. Never in code.
//
//   const OperatorSettings& s = OperatorSettings::Current();
//   if (!s.remoteConfigUrl.empty()) ...
//
// An empty address switches that traffic off. adsSdkKey is a secret: nothing here ever writes it out, and
// whatever echoes a setting or the command line shows it through ShownSetting or HideSecrets.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct OperatorSettings {
    static constexpr std::string_view FILE_NAME = "settings.json";

    std::string appIdentifier = "com.sinkhole.game";  // app.identifier: package-style name of the app
    std::string statsBaseAddress;       // stats.baseAddress: ends in "/"; empty = no stats server
    std::string remoteConfigUrl;        // remoteConfig.url: http, https or file; empty = none
    std::string analyticsCollectorUrl;  // analytics.collectorUrl: empty = events stay on device
    std::string adsServerUrl;           // ads.serverUrl: empty = the bundled house-ads feed
    std::string adsSdkKey;              // ads.sdkKey: secret
    std::string consentPublisherId;     // consent.publisherId
    std::string consentPluginClass = "com.sinkhole.consent.ConsentPlugin";  // consent.pluginClass
    std::string storeWebAddress;  // store.webAddress: the store page; empty = none

    // The settings of this run: the defaults until the program (or a test) sets others.
    static const OperatorSettings& Current();
    static void SetCurrent(OperatorSettings settings);

    // Sets one setting by its name; returns an error naming it (never its value) when the name is unknown
    // or the value malformed, and then changes nothing.
    std::string Set(std::string_view name, std::string_view value);

    // live.address: the four service addresses of one sinkhole-live server at `address` (empty: all off).
    void FillFromLiveServer(std::string_view address);
};

// One setting's checked value, as --setting NAME=VALUE gives it: the name is one of the settings and the
// value valid for it, so applying it cannot fail.
struct SettingValue {
    std::string name;
    std::string value;
    void ApplyTo(OperatorSettings& settings) const;
    bool operator==(const SettingValue&) const = default;
};
struct ParsedSetting {
    SettingValue setting;
    std::string error;  // names the setting, never its value; empty when valid
};
ParsedSetting ParseSetting(std::string_view nameEqualsValue);
// Applies settings in the order given, but live.address before the rest, so that the four addresses it fills
// can still be set one by one beside it.
void ApplySettings(OperatorSettings& settings, const std::vector<SettingValue>& given);

// What a secret's value is shown as: "ads.sdkKey=(set)".
inline constexpr std::string_view HIDDEN_VALUE = "(set)";
// The one check of what is a secret.
bool IsSecretSetting(std::string_view name);
// "NAME=VALUE", a secret's value shown as HIDDEN_VALUE (an empty one as empty).
std::string ShownSetting(const SettingValue& setting);
// The text with the value of every secret "NAME=VALUE" in it hidden, to the end of the text: an argument
// of the command line such as "--setting=ads.sdkKey=k" or a stray "ads.sdkKey=k".
std::string HideSecrets(std::string_view text);

struct SettingDescription {
    std::string_view name;
    std::string_view meaning;
};
// Every setting, in the order of the file, for the usage text.
const std::vector<SettingDescription>& OperatorSettingNames();

struct ParsedOperatorSettings {
    OperatorSettings settings;
    std::string error;  // empty when the text was valid
};
// The text of a settings file: one JSON object of setting names to texts. Names left out keep their
// defaults; an unknown name, a value that is not a text or a malformed value is an error.
ParsedOperatorSettings ParseOperatorSettings(std::string_view text);
// Reads <folder>/settings.json; errors begin with the file's path.
ParsedOperatorSettings LoadOperatorSettings(const std::filesystem::path& folder);
