/*
 * Keeps the operator's settings and turns names and texts into values of them. One table, ENTRIES,
 * ties a setting's name to its field, its check and its secrecy, and parsing, assigning, listing
 * and hiding all read it. A value from the JSON file or from NAME=VALUE text goes through Problem
 * first and reaches Assign only when that finds nothing wrong. One settings object is shared by
 * the whole program; SetCurrent replaces its contents and Current hands out a reference to it.
 */
#include "platform/device/OperatorSettings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

// In bytes, and inclusive: a value of 2048 passes, one of 2049 is refused.
constexpr size_t MAX_VALUE_LENGTH = 2048;

// Plain ASCII ranges, so the answer does not depend on the locale and a negative char is harmless,
// which std::isalpha does not promise.
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Dot-separated words of letters, digits and underscores, each starting with a letter.
bool IsDottedName(std::string_view text, size_t minWords) {
    size_t words = 0;
    bool wordStart = true;
    for (char c : text) {
        if (c == '.') {
            // A dot where a word is still due: ".com" or "com..example".
            if (wordStart) return false;
            wordStart = true;
            continue;
        }
        if (wordStart) {
            if (!IsLetter(c)) return false;
            ++words;
            wordStart = false;
        } else if (!IsLetter(c) && !IsDigit(c) && c != '_') {
            return false;
        }
    }
    // wordStart is still true after an empty text or a trailing dot, so "com.example." fails even
    // though it counted two words.
    return !wordStart && words >= minWords;
}

bool HasControlOrSpace(std::string_view text, bool spaceAllowed) {
    for (char c : text) {
        // Where char is signed, UTF-8 bytes above 0x7f are negative and would pass for control
        // characters below 0x20 without this cast.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || (!spaceAllowed && u == ' ')) return true;
    }
    return false;
}

bool HasScheme(std::string_view url, std::initializer_list<std::string_view> schemes) {
    for (std::string_view scheme : schemes)
        if (url.starts_with(scheme) && url.size() > scheme.size()) return true;
    return false;
}

// Each returns what is wrong with a value, or nothing.
using Check = std::string (*)(std::string_view);

// Unlike the other checks this one refuses an empty value, so app.identifier can be changed but
// not cleared.
std::string PackageName(std::string_view v) {
    if (!IsDottedName(v, 2)) return "must be a package-style name such as com.example.game";
    return {};
}
// A fragment is never sent, so whatever follows it would silently go nowhere.
std::string FragmentProblem(std::string_view v) {
    if (v.find('#') != std::string_view::npos) return "must not hold a # fragment";
    return {};
}
// For an address the game appends its own path to: a query in it would swallow that path.
std::string WebAddress(std::string_view v) {
    if (v.empty()) return {};
    if (!HasScheme(v, {"http://", "https://"}) || HasControlOrSpace(v, false))
        return "must be empty or an http:// or https:// address without spaces";
    if (v.find('?') != std::string_view::npos) return "must not hold a ? query: the game appends its own path";
    return FragmentProblem(v);
}
// WebAddress runs first, so an address with several problems is reported by the more basic one.
std::string BaseAddress(std::string_view v) {
    if (std::string problem = WebAddress(v); !problem.empty()) return problem;
    if (!v.empty() && !v.ends_with('/')) return "must end in /";
    return {};
}
// A ? query is accepted here, unlike in WebAddress.
std::string ConfigAddress(std::string_view v) {
    if (v.empty()) return {};
    if (!HasScheme(v, {"http://", "https://", "file://"}) || HasControlOrSpace(v, false))
        return "must be empty or an http://, https:// or file:// address without spaces";
    return FragmentProblem(v);
}
std::string PlainText(std::string_view v) {
    if (HasControlOrSpace(v, true)) return "must not hold control characters";
    return {};
}
// One word is enough: "Plugin" passes, "com..Plugin" does not.
std::string ClassName(std::string_view v) {
    if (!v.empty() && !IsDottedName(v, 1)) return "must be empty or a class name such as com.example.Plugin";
    return {};
}

struct Entry {
    std::string_view name;
    std::string OperatorSettings::*field;  // null for live.address, which fills four
    Check check;
    std::string_view meaning;
    bool secret = false;
};

constexpr std::string_view LIVE_ADDRESS = "live.address";

// The order here is the order OperatorSettingNames lists. A row with a null field is assigned
// through FillFromLiveServer, so an ordinary setting must name its field. Marking a row secret is
// all that ShownSetting and HideSecrets need to hide its value.
const Entry ENTRIES[] = {
    {LIVE_ADDRESS, nullptr, WebAddress,
     "one sinkhole-live server for the stats, remote configuration, analytics and ads addresses (docs/live.md)"},
    {"app.identifier", &OperatorSettings::appIdentifier, PackageName,
     "the app's package-style identifier (default com.sinkhole.game)"},
    {"stats.baseAddress", &OperatorSettings::statsBaseAddress, BaseAddress,
     "the stats server's base address, ending in / (empty: no stats server)"},
    {"remoteConfig.url", &OperatorSettings::remoteConfigUrl, ConfigAddress,
     "where remote configuration is fetched, http, https or file (empty: none)"},
    {"analytics.collectorUrl", &OperatorSettings::analyticsCollectorUrl, WebAddress,
     "the OpenTelemetry collector analytics events go to (empty: they stay on the device)"},
    {"ads.serverUrl", &OperatorSettings::adsServerUrl, ConfigAddress,
     "the ad server (empty: the bundled house-ads feed)"},
    {"ads.sdkKey", &OperatorSettings::adsSdkKey, PlainText,
     "the ad network's account key (secret, never logged)", true},
    {"consent.publisherId", &OperatorSettings::consentPublisherId, PlainText,
     "the publisher identifier given to the consent plugin"},
    {"consent.pluginClass", &OperatorSettings::consentPluginClass, ClassName,
     "the consent plugin's class name"},
    {"store.webAddress", &OperatorSettings::storeWebAddress, WebAddress,
     "the store page of the game (empty: none)"},
};

const Entry* FindEntry(std::string_view name) {
    for (const Entry& entry : ENTRIES)
        if (entry.name == name) return &entry;
    return nullptr;
}

// What is wrong with a value for the named setting, naming the setting; nothing when it is valid.
std::string Problem(std::string_view name, std::string_view value) {
    const Entry* entry = FindEntry(name);
    if (entry == nullptr) return "unknown setting " + std::string(name);
    // Length comes first, so a check never scans an overlong value. The checks return fixed texts,
    // which keeps the value itself out of the message.
    std::string problem = value.size() > MAX_VALUE_LENGTH ? "is too long" : entry->check(value);
    return problem.empty() ? problem : "setting " + std::string(name) + " " + problem;
}

// Checks nothing itself: the value must already have passed Problem for this entry.
void Assign(OperatorSettings& settings, const Entry& entry, std::string_view value) {
    if (entry.field == nullptr)
        settings.FillFromLiveServer(value);
    else
        settings.*entry.field = std::string(value);
}

OperatorSettings& CurrentSettings() {
    // Made on the first call, so it is ready even for code that runs during static initialization.
    static OperatorSettings settings;
    return settings;
}

}  // namespace

const OperatorSettings& OperatorSettings::Current() {
    return CurrentSettings();
}

// Assigns in place: a reference from Current stays valid and sees the new values, but a view into
// one of the old strings may not.
void OperatorSettings::SetCurrent(OperatorSettings settings) {
    CurrentSettings() = std::move(settings);
}

std::string OperatorSettings::Set(std::string_view name, std::string_view value) {
    if (std::string problem = Problem(name, value); !problem.empty()) return problem;
    // FindEntry cannot return null here, because Problem has already refused unknown names.
    Assign(*this, *FindEntry(name), value);
    return {};
}

void OperatorSettings::FillFromLiveServer(std::string_view address) {
    std::string base(address);
    while (base.ends_with('/')) base.pop_back();
    const bool off = base.empty();
    statsBaseAddress = off ? "" : base + "/stats/";
    remoteConfigUrl = off ? "" : base + "/remote-config";
    // The bare base needs no case of its own: when everything is off it is already empty.
    analyticsCollectorUrl = base;
    adsServerUrl = off ? "" : base + "/ads/house.json";
}

void SettingValue::ApplyTo(OperatorSettings& settings) const {
    // Checked when parsed: the name is known and the value valid.
    Assign(settings, *FindEntry(name), value);
}

void ApplySettings(OperatorSettings& settings, const std::vector<SettingValue>& given) {
    // live.address first, so that the addresses it fills can be set one by one beside it.
    for (bool live : {true, false})
        for (const SettingValue& setting : given)
            if ((setting.name == LIVE_ADDRESS) == live) setting.ApplyTo(settings);
}

ParsedSetting ParseSetting(std::string_view text) {
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) return {{}, "takes NAME=VALUE"};
    const std::string_view name = text.substr(0, equals);
    const std::string_view value = text.substr(equals + 1);
    if (std::string problem = Problem(name, value); !problem.empty()) return {{}, std::move(problem)};
    return {{std::string(name), std::string(value)}, {}};
}

bool IsSecretSetting(std::string_view name) {
    const Entry* entry = FindEntry(name);
    return entry != nullptr && entry->secret;
}

std::string ShownSetting(const SettingValue& setting) {
    // An empty secret is shown as empty, which tells a reader that no key is set.
    const bool hidden = IsSecretSetting(setting.name) && !setting.value.empty();
    return setting.name + "=" + (hidden ? std::string(HIDDEN_VALUE) : setting.value);
}

std::string HideSecrets(std::string_view text) {
    // The first secret's value runs to the end of the text and takes whatever follows with it.
    size_t hideFrom = std::string_view::npos;
    for (const Entry& entry : ENTRIES) {
        if (!entry.secret) continue;
        const std::string prefix = std::string(entry.name) + "=";
        // A match inside a longer name does not end the search; it resumes one character further
        // on.
        for (size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
            // Only a whole name: "ads.sdkKey=" but not "xads.sdkKey=".
            const bool partOfName = at > 0 && (IsLetter(text[at - 1]) || IsDigit(text[at - 1]) ||
                                               text[at - 1] == '.' || text[at - 1] == '_');
            // In "--setting=ads.sdkKey=k" the name is found at 10 and the prefix is 11 long, so
            // hiding starts at 21 and gives "--setting=ads.sdkKey=(set)". With nothing after the
            // equals sign there is nothing to hide. Later matches of this entry lie further right,
            // so the first is enough.
            if (!partOfName && at + prefix.size() < text.size()) {
                hideFrom = std::min(hideFrom, at + prefix.size());
                break;
            }
        }
    }
    if (hideFrom == std::string_view::npos) return std::string(text);
    return std::string(text.substr(0, hideFrom)) + std::string(HIDDEN_VALUE);
}

const std::vector<SettingDescription>& OperatorSettingNames() {
    // Built once, on the first call; the views point at the table's string literals, so they never
    // dangle.
    static const std::vector<SettingDescription> names = [] {
        std::vector<SettingDescription> out;
        for (const Entry& entry : ENTRIES) out.push_back({entry.name, entry.meaning});
        return out;
    }();
    return names;
}

ParsedOperatorSettings ParseOperatorSettings(std::string_view text) {
    ParsedOperatorSettings result;
    // The last argument turns exceptions off: malformed text gives a discarded value instead of a
    // throw.
    nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded()) {
        result.error = "not valid JSON";
        return result;
    }
    if (!json.is_object()) {
        result.error = "must be one JSON object of setting names to texts";
        return result;
    }
    // live.address first, as on the command line.
    for (bool live : {true, false}) {
        // The JSON object iterates sorted by name, not in file order, so in a single pass
        // ads.serverUrl and analytics.collectorUrl would be set before live.address and then
        // overwritten by it.
        for (const auto& [name, value] : json.items()) {
            if ((name == LIVE_ADDRESS) != live) continue;
            if (!value.is_string()) {
                result.error = "setting " + name + " must be a text";
                return result;
            }
            if (std::string error = result.settings.Set(name, value.get_ref<const std::string&>());
                !error.empty()) {
                // Settings applied before the failing one remain in the result, so its settings
                // are meaningful only when error is empty.
                result.error = std::move(error);
                return result;
            }
        }
    }
    return result;
}

ParsedOperatorSettings LoadOperatorSettings(const std::filesystem::path& folder) {
    std::filesystem::path file = folder / OperatorSettings::FILE_NAME;
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) return {{}, file.string() + ": cannot be read"};
    std::ostringstream text;
    // An empty file inserts nothing and leaves an empty text, which the parser then reports as not
    // valid JSON.
    text << in.rdbuf();
    ParsedOperatorSettings result = ParseOperatorSettings(text.str());
    if (!result.error.empty()) result.error = file.string() + ": " + result.error;
    return result;
}
