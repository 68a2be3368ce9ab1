/*
 * Holds the table of configuration keys and judges values against its entries. FindRemoteKey looks
 * a key up in the list that GameRemoteKeys builds, and RemoteValueProblem checks a JSON value
 * against the type and range of such an entry. Nothing is stored or altered by a check: a refusal
 * is a returned sentence, and an empty string means the value fits.
 */
#include "live/RemoteKeys.h"

#include <cmath>
#include <limits>

namespace {

constexpr double INT32_TOP = std::numeric_limits<std::int32_t>::max();
constexpr double DAY = 86400;

}  // namespace

std::string_view ToString(RemoteKey::Type type) {
    switch (type) {
        case RemoteKey::Type::Integer:
            return "integer";
        case RemoteKey::Type::Number:
            return "number";
        case RemoteKey::Type::Boolean:
            return "boolean";
        case RemoteKey::Type::Text:
            return "text";
    }
    return "text";
}

// The list is built on the first call, which C++ makes thread-safe, and lasts until the program
// ends, so pointers from FindRemoteKey stay valid. A Text entry has 0 and 0 as its range because
// its check does not read them.
const std::vector<RemoteKey>& GameRemoteKeys() {
    using T = RemoteKey::Type;
    // The game reads the timings and delays as 32-bit floats and the counts as 32-bit integers; the
    // ranges are those the game's own authored values are held to.
    static const std::vector<RemoteKey> keys = {
        {"first_inter_delay", T::Number, 0, DAY, "30", "seconds before the first interstitial of a run"},
        {"inter_delay", T::Number, 0, DAY, "60", "seconds between interstitials"},
        {"restart_inter_delay", T::Number, 0, DAY, "90", "seconds between interstitials of the restart unit"},
        {"ads_break_seconds", T::Number, 0, 60, "3", "seconds the ad-break screen shows before an ad"},
        {"ads_break_count", T::Number, 0, 10, "3", "the ad-break countdown's starting number"},
        {"restart_break_seconds", T::Number, 0, 60, "2", "seconds of the restart unit's ad-break screen"},
        {"max_placement", T::Text, 0, 0, "", "the placement text every ad request carries"},
        {"rate_dialog_show_percentage", T::Integer, 0, 100, "0", "share of players (percent) asked to rate"},
        {"rate_dialog_matches_required", T::Integer, 0, INT32_TOP, "0", "wins before the rate-us prompt"},
        {"rate_dialog_delay", T::Integer, 0, INT32_TOP, "90", "seconds between two rate-us prompts"},
        {"rewarded_count_1", T::Integer, 0, INT32_TOP, "2", "rewarded videos offered per run"},
        {"sessionLenghtToInvokeBonusMessage", T::Integer, 0, INT32_TOP, "10",
         "session length that brings the bonus message"},
    };
    return keys;
}

const RemoteKey* FindRemoteKey(std::string_view key) {
    for (const RemoteKey& k : GameRemoteKeys())
        if (k.key == key) return &k;
    return nullptr;
}

std::string RemoteValueProblem(const RemoteKey& key, const nlohmann::json& value) {
    switch (key.type) {
        case RemoteKey::Type::Boolean:
            return value.is_boolean() ? std::string() : std::string(key.key) + " must be a boolean";
        case RemoteKey::Type::Text:
            if (!value.is_string()) return std::string(key.key) + " must be a text";
            // Counts bytes, so fewer than 256 characters fit when some are outside ASCII.
            if (value.get_ref<const std::string&>().size() > 256) return std::string(key.key) + " is too long";
            for (unsigned char c : value.get_ref<const std::string&>())
                if (c < 0x20 || c == 0x7f) return std::string(key.key) + " must not hold control characters";
            return {};
        case RemoteKey::Type::Integer:
        case RemoteKey::Type::Number: {
            // The JSON type decides, not the value: for an Integer key 3 passes but 3.0 is
            // refused, since it is parsed as floating point. A Number key takes both.
            if (!value.is_number() || (key.type == RemoteKey::Type::Integer && !value.is_number_integer()))
                return std::string(key.key) + " must be " + (key.type == RemoteKey::Type::Integer ? "an integer" : "a number");
            const double number = value.get<double>();
            // Both ends of the range are allowed. The finite test is needed for NaN, which would
            // pass both comparisons.
            if (!std::isfinite(number) || number < key.minimum || number > key.maximum) {
                // to_string writes six decimals, so 86400 starts as "86400.000000"; the zeros go
                // first, then the point. The point also halts the erasing, which keeps 10 from
                // shrinking to "1".
                auto text = [](double v) {
                    std::string s = std::to_string(v);
                    s.erase(s.find_last_not_of('0') + 1);
                    if (s.ends_with('.')) s.pop_back();
                    return s;
                };
                return std::string(key.key) + " must be between " + text(key.minimum) + " and " + text(key.maximum);
            }
            return {};
        }
    }
    return {};
}
