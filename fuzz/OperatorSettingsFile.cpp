// content/settings.json, the operator's settings. A refusal never repeats the secret key it was given.
#include <nlohmann/json.hpp>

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
    if (key != json.end() && key->is_string() && key->get<std::string>().size() >= 8)
        FUZZ_CHECK(parsed.error.find(key->get<std::string>()) == std::string::npos, parsed.error);
    return 0;
}
