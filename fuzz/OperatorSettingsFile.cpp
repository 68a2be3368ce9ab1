// content/settings.json, the operator's settings. A refusal never prints the secret key it was given.
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/device/OperatorSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    ParsedOperatorSettings parsed = ParseOperatorSettings(text);
    if (parsed.error.empty()) return 0;
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) return 0;
    auto key = json.find("ads.sdkKey");
    // Short keys can match the message's own words.
    if (key == json.end() || !key->is_string() || key->get<std::string>().size() < 8) return 0;
    // A refusal names settings, and a name may hold the key's text harmlessly: only what is left once
    // the names are taken out could be a printed value. Longer names go first, so that a name holding a
    // shorter one ("ads.sdkKey" inside "ads.sdkKeyX") is taken out whole.
    std::vector<std::string> names;
    for (const auto& [name, value] : json.items())
        if (!name.empty()) names.push_back(name);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string printed = parsed.error;
    for (const std::string& name : names)
        for (size_t at; (at = printed.find(name)) != std::string::npos;) printed.replace(at, name.size(), "\n");
    FUZZ_CHECK(printed.find(key->get<std::string>()) == std::string::npos, parsed.error);
    return 0;
}
