#pragma once
// The remote-configuration keys the game reads, with the kind of value each must hold. The console offers
// exactly these and refuses a value of another kind, which the game would otherwise read as 0 or its
// default without a word.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct RemoteKey {
    enum class Type { Integer, Number, Boolean, Text };
    std::string_view key;
    Type type;
    double minimum;  // for Integer and Number
    double maximum;
    std::string_view defaultText;  // what the game uses when the key is not set
    std::string_view meaning;
};

std::string_view ToString(RemoteKey::Type type);
const std::vector<RemoteKey>& GameRemoteKeys();
const RemoteKey* FindRemoteKey(std::string_view key);
// What is wrong with `value` for `key`, or nothing.
std::string RemoteValueProblem(const RemoteKey& key, const nlohmann::json& value);
