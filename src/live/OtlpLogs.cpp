/*
 * Turns the text of a logs request into a flat list of events, or into one error text and no
 * events. ParseOtlpLogs parses the text, refuses deep nesting, then hands the tree to a Reader,
 * whose Body walks resources, scopes and records and passes each record to Record. Record fills
 * one event with the help of the small lookup functions. A failed check goes through Fail, whose
 * false return travels back up and ends the walk. The depth check has to come before the walk,
 * since Record serializes parts of the tree recursively.
 */
#include "live/OtlpLogs.h"

#include <nlohmann/json.hpp>

#include <charconv>

#include "live/Crypto.h"

namespace {

using Json = nlohmann::json;

constexpr size_t MAX_NAME = 128;
constexpr size_t MAX_UID = 64;
constexpr size_t MAX_ATTRIBUTES_TEXT = 16 * 1024;
constexpr int MAX_DEPTH = 16;

// Works on bytes: control codes and DEL are refused, while bytes from 0x80 up pass, so UTF-8 text
// is accepted. The unsigned type matters, as a signed char would make those bytes negative and so
// less than 0x20. Empty text passes; Record tests for it separately.
bool Printable(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

bool UidCharacters(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
            return false;
    return true;
}

// A key-value list's text values by key (OTLP's AnyValue, string form only).
const Json* Attribute(const Json& list, std::string_view key) {
    // The first entry with the key wins when it occurs twice, and an entry without a value is
    // passed over. The result points into the list, so the list must outlive it.
    if (!list.is_array()) return nullptr;
    for (const Json& item : list)
        if (item.is_object() && item.contains("key") && item["key"] == key && item.contains("value"))
            return &item["value"];
    return nullptr;
}

std::string TextValue(const Json* value) {
    if (value == nullptr || !value->is_object()) return {};
    auto found = value->find("stringValue");
    return found != value->end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Gives -1 when there is no usable level. Text must be a whole non-negative number: "17" gives 17,
// while "17a" stops before its end and gives -1. Text under intValue replaces that under
// stringValue.
std::int64_t LevelValue(const Json* value) {
    if (value == nullptr || !value->is_object()) return -1;
    std::string text;
    if (auto s = value->find("stringValue"); s != value->end() && s->is_string()) text = s->get<std::string>();
    if (auto i = value->find("intValue"); i != value->end()) {
        if (i->is_string()) text = i->get<std::string>();
        if (i->is_number_integer()) return i->get<std::int64_t>();
    }
    std::int64_t level = -1;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), level);
    return ec == std::errc{} && end == text.data() + text.size() && level >= 0 ? level : -1;
}

// OTLP JSON carries 64-bit integers as decimal text (numbers are accepted too).
bool NanoTime(const Json& record, std::int64_t receivedMs, std::int64_t& ms) {
    auto found = record.find("timeUnixNano");
    if (found == record.end() || (found->is_string() && found->get_ref<const std::string&>() == "0")) {
        ms = receivedMs;
        return true;
    }
    std::uint64_t nanos = 0;
    // The parser stores a non-negative whole number as unsigned, so negative and fractional times
    // fall through to the refusal.
    if (found->is_number_unsigned()) {
        nanos = found->get<std::uint64_t>();
    } else if (found->is_string()) {
        const std::string& text = found->get_ref<const std::string&>();
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), nanos);
        if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return false;
    } else {
        return false;
    }
    // 1700000000123456789 ns becomes 1700000000123 ms. Even the largest unsigned 64-bit count fits
    // the signed result after the division.
    ms = nanos == 0 ? receivedMs : static_cast<std::int64_t>(nanos / 1'000'000);
    return true;
}

// The root counts as 0 and a scalar is a level too: the stringValue of a record's attribute sits
// at 10. One level past the limit is enough to refuse the body, so the recursion stops there and
// its stack use stays bounded.
int Depth(const Json& json, int depth = 0) {
    if (depth > MAX_DEPTH) return depth;
    int deepest = depth;
    if (json.is_structured())
        for (const Json& child : json) deepest = std::max(deepest, Depth(child, depth + 1));
    return deepest;
}

struct Reader {
    std::int64_t receivedMs;
    ParsedLogs out;

    // Drops the events gathered so far, so a refusal halfway through leaves none behind. Returning
    // false lets callers report and leave in one statement.
    bool Fail(std::string why) {
        out.events.clear();
        out.error = std::move(why);
        return false;
    }

    bool Record(const Json& record, const std::string& app, std::string_view where) {
        if (!record.is_object()) return Fail(std::string(where) + " is not an object");
        LiveEvent event;
        event.app = app;
        if (!NanoTime(record, receivedMs, event.timeMs)) return Fail(std::string(where) + ": timeUnixNano is not a time");
        Json attributes = record.value("attributes", Json::array());
        if (!attributes.is_array()) return Fail(std::string(where) + ": attributes is not a list");
        event.name = TextValue(Attribute(attributes, "event.name"));
        if (event.name.empty() && record.contains("body")) event.name = TextValue(&record["body"]);
        if (event.name.empty() || event.name.size() > MAX_NAME || !Printable(event.name))
            return Fail(std::string(where) + ": the event has no name of 1 to 128 printable characters");
        event.level = LevelValue(Attribute(attributes, "level_number"));
        // The limit applies to this compact text, not to the size as sent. A missing list is
        // stored as [].
        event.attributes = attributes.dump(-1, ' ', false, Json::error_handler_t::replace);
        if (event.attributes.size() > MAX_ATTRIBUTES_TEXT) return Fail(std::string(where) + ": attributes are too large");
        // The digest used when this is empty has a stable input: dump() writes object keys sorted
        // and without spaces, so copies that differ only there hash alike if app and time match.
        event.uid = TextValue(Attribute(attributes, "log.record.uid"));
        if (event.uid.empty()) {
            // Without an identifier of its own, an exact copy of a record counts as the same event.
            event.uid = "sha256-" + Sha256Hex(app + '\n' + std::to_string(event.timeMs) + '\n' + record.dump());
        } else if (event.uid.size() > MAX_UID || !UidCharacters(event.uid)) {
            return Fail(std::string(where) + ": log.record.uid must be a UUID");
        }
        out.events.push_back(std::move(event));
        return true;
    }

    bool Body(const Json& body) {
        if (!body.is_object()) return Fail("the body is not a JSON object");
        auto resources = body.find("resourceLogs");
        if (resources == body.end() || !resources->is_array()) return Fail("the body has no resourceLogs list");
        size_t r = 0;
        for (const Json& resourceLogs : *resources) {
            std::string where = "resourceLogs[" + std::to_string(r++) + "]";
            if (!resourceLogs.is_object()) return Fail(where + " is not an object");
            Json resourceAttributes = Json::array();
            if (auto resource = resourceLogs.find("resource"); resource != resourceLogs.end() && resource->is_object())
                resourceAttributes = resource->value("attributes", Json::array());
            std::string app = TextValue(Attribute(resourceAttributes, "app.identifier"));
            if (app.empty()) app = TextValue(Attribute(resourceAttributes, "service.name"));
            if (app.size() > MAX_NAME || !Printable(app)) return Fail(where + ": app.identifier is not printable");
            auto scopes = resourceLogs.find("scopeLogs");
            if (scopes == resourceLogs.end()) continue;
            if (!scopes->is_array()) return Fail(where + ".scopeLogs is not a list");
            size_t s = 0;
            for (const Json& scope : *scopes) {
                std::string scopeWhere = where + ".scopeLogs[" + std::to_string(s++) + "]";
                if (!scope.is_object()) return Fail(scopeWhere + " is not an object");
                auto records = scope.find("logRecords");
                if (records == scope.end()) continue;
                if (!records->is_array()) return Fail(scopeWhere + ".logRecords is not a list");
                size_t i = 0;
                for (const Json& record : *records) {
                    // Tested before the record is read: 10,000 records pass and the next one
                    // refuses the body.
                    if (out.events.size() >= MAX_LOG_RECORDS)
                        return Fail("more than " + std::to_string(MAX_LOG_RECORDS) + " log records in one body");
                    if (!Record(record, app, scopeWhere + ".logRecords[" + std::to_string(i++) + "]")) return false;
                }
            }
        }
        return true;
    }
};

}  // namespace

ParsedLogs ParseOtlpLogs(std::string_view body, std::int64_t receivedMs) {
    Reader reader{receivedMs, {}};
    Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded()) {
        reader.Fail("the body is not JSON");
        return reader.out;
    }
    if (Depth(json) > MAX_DEPTH) {
        reader.Fail("the body is nested too deeply");
        return reader.out;
    }
    reader.Body(json);
    // A member of a local is not moved implicitly, so without std::move the whole event list would
    // be copied.
    return std::move(reader.out);
}
