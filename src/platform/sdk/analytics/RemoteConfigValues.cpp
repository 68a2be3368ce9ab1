/*
 * Reads a server's JSON object into a flat map of texts, and reads such texts back as numbers or
 * booleans on demand. Conversion happens at each read and does not fail loudly: unreadable text
 * gives zero or false. Parsing a body is stricter, since one unsuitable value rejects all of it.
 */
#include "platform/sdk/analytics/RemoteConfigValues.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

}  // namespace

template <class T>
T NumberOrZero(std::string_view text) {
    text = TrimSpaces(text);
    // from_chars takes a minus but no plus; "+-1" stays unreadable.
    if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text and fit T: " +12 " gives 12, while "12abc" stops early
    // and "2147483648" overflows std::int32_t, so both give 0.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return T{};
    return value;
}
// The template's body is visible only in this source file, so each type that callers elsewhere use
// must be instantiated here or linking fails.
template std::int32_t NumberOrZero<std::int32_t>(std::string_view);
template std::int64_t NumberOrZero<std::int64_t>(std::string_view);
template float NumberOrZero<float>(std::string_view);
template double NumberOrZero<double>(std::string_view);

std::int64_t ConfigValue::LongValue() const {
    return NumberOrZero<std::int64_t>(text);
}

double ConfigValue::DoubleValue() const {
    return NumberOrZero<double>(text);
}

bool ConfigValue::BooleanValue() const {
    // Works on a trimmed copy, so the stored text keeps its case and spaces.
    std::string lower(TrimSpaces(text));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "1" || lower == "true" || lower == "t" || lower == "yes" || lower == "y" || lower == "on";
}

ParsedRemoteConfig ParseRemoteConfigBody(std::string_view body) {
    ParsedRemoteConfig result;
    nlohmann::json json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded()) {
        result.error = "the body is not valid JSON";
        return result;
    }
    if (!json.is_object()) {
        result.error = "the body is not a JSON object";
        return result;
    }
    for (const auto& [key, value] : json.items()) {
        if (value.is_string()) {
            result.values[key] = value.get<std::string>();
        } else if (value.is_boolean() || value.is_number()) {
            // The JSON text is kept, so 3 becomes "3" and true becomes "true", which the typed
            // readers above understand.
            result.values[key] = value.dump();
        } else {
            // Values gathered before the bad one are dropped, so a caller never sees half a
            // configuration. The key is cut to 64 bytes to keep the message short.
            result.values.clear();
            result.error = "the value of \"" + key.substr(0, 64) + "\" is not a text, number or boolean";
            return result;
        }
    }
    return result;
}
