#pragma once
// Remote configuration values: what the server sends, and how a value reads as each type.
//
// Every value is kept as text. Reading it:
//   text     the text as it is
//   integer  a whole decimal number with an optional sign and surrounding spaces, in 64 bits; else 0
//   double   a decimal number (point, optional exponent) with surrounding spaces; else 0
//   bool     "1", "true", "t", "yes", "y", "on" (any letter case) are true; anything else is false
// A server's JSON number is kept as its JSON text, a JSON boolean as "true" or "false".
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

// A default as the game registers it: a text, or a boolean (kept as "true" / "false").
using RemoteDefaults = std::map<std::string, std::variant<std::string, bool>, std::less<>>;

enum class ValueSource { StaticValue, DefaultValue, RemoteValue };

struct ConfigValue {
    std::string text;
    ValueSource source = ValueSource::StaticValue;  // static: the key is unknown, and the text empty

    const std::string& StringValue() const { return text; }
    std::int64_t LongValue() const;
    double DoubleValue() const;
    bool BooleanValue() const;
};

// A decimal number in text with optional surrounding spaces and an optional sign, as T (a whole number for
// integer types; a point and an exponent allowed for floating types); 0 when it does not parse or does not
// fit. Defined for std::int32_t, std::int64_t, float and double.
template <class T>
T NumberOrZero(std::string_view text);

struct ParsedRemoteConfig {
    std::map<std::string, std::string, std::less<>> values;
    std::string error;  // empty when the body was valid
};
// A server's answer: one JSON object of keys to texts, numbers or booleans. Anything else, such as a
// nested object, null or an array, makes the whole body invalid.
ParsedRemoteConfig ParseRemoteConfigBody(std::string_view body);
