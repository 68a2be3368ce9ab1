/*
 * Checks analytics events against the naming and size limits and turns them into OpenTelemetry
 * JSON in two stages. An event's parameters become an attribute list when it is logged, and that
 * text is what gets stored. At upload the stored lists are parsed again and wrapped as log records
 * in one request body. The functions keep no state, so they can run on any thread.
 */
#include "platform/sdk/analytics/AnalyticsEvent.h"

#include <nlohmann/json.hpp>

#include "platform/engine/EscapedText.h"

namespace {

using Json = nlohmann::json;

// Compares against ASCII ranges and not with the locale's letter tests, so accented letters are
// refused and the length in bytes is the length in characters.
std::string NameProblem(std::string_view name) {
    if (name.empty() || name.size() > AnalyticsLimits::MAX_NAME_LENGTH)
        return "names have 1 to 40 characters";
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!letter(name.front())) return "names are letters, digits and underscores starting with a letter";
    for (char c : name)
        if (!letter(c) && !digit(c) && c != '_')
            return "names are letters, digits and underscores starting with a letter";
    return {};
}

// Writes compact JSON. Invalid UTF-8 in a text becomes the replacement character; the library's
// default would throw.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A parameter "level" of 3 becomes {"key":"level","value":{"intValue":"3"}}.
Json Attribute(std::string_view key, const std::variant<std::string, std::int64_t>& value) {
    Json typed;
    if (const auto* text = std::get_if<std::string>(&value))
        typed["stringValue"] = *text;
    else
        typed["intValue"] = std::to_string(std::get<std::int64_t>(value));  // 64-bit integers travel as text
    return {{"key", key}, {"value", typed}};
}

Json TextAttribute(std::string_view key, std::string_view value) {
    return Attribute(key, std::string(value));
}

}  // namespace

// Stops at the first problem. Parameters are numbered from 1 in the message, and names are cut to
// 64 bytes because a refused one may be of any length.
std::string CheckAnalyticsEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    if (std::string problem = NameProblem(name); !problem.empty())
        return "event name \"" + std::string(name.substr(0, 64)) + "\": " + problem;
    if (parameters.size() > AnalyticsLimits::MAX_PARAMETERS)
        return "event " + std::string(name) + ": at most 25 parameters, not " +
               std::to_string(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        const AnalyticsParameter& p = parameters[i];
        std::string where = "event " + std::string(name) + ", parameter " + std::to_string(i + 1) + " (\"" +
                            p.name.substr(0, 64) + "\"): ";
        if (std::string problem = NameProblem(p.name); !problem.empty()) return where + problem;
        const auto* text = std::get_if<std::string>(&p.value);
        if (text != nullptr && CharacterCount(*text) > AnalyticsLimits::MAX_TEXT_LENGTH)
            return where + "text values have at most 100 characters";
    }
    return {};
}

std::string EventAttributes(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    Json list = Json::array();
    list.push_back(TextAttribute("event.name", name));
    for (const AnalyticsParameter& p : parameters) list.push_back(Attribute(p.name, p.value));
    return Dump(list);
}

std::string OtlpLogsBody(const EventSource& source, std::span<const StoredEvent> events,
                         std::vector<std::int64_t>* skipped) {
    Json records = Json::array();
    for (const StoredEvent& event : events) {
        // With exceptions off, broken JSON gives a discarded value, which is not an array either,
        // so one test catches both broken text and JSON of another shape.
        Json attributes = Json::parse(event.attributes, nullptr, false);
        if (!attributes.is_array()) {
            if (skipped != nullptr) skipped->push_back(event.id);
            continue;
        }
        // Added at upload and not stored with the parameters; being the same on each try, it lets
        // a receiver recognize an event sent twice.
        attributes.push_back(TextAttribute("log.record.uid", event.uid));
        std::string time = std::to_string(event.timeUnixNano);
        records.push_back({{"timeUnixNano", time},
                           {"observedTimeUnixNano", time},
                           {"severityNumber", 9},
                           {"severityText", "INFO"},
                           {"body", {{"stringValue", event.name}}},
                           {"attributes", attributes}});
    }
    Json resource = {{"attributes",
                      {TextAttribute("service.name", source.serviceName),
                       TextAttribute("service.version", source.serviceVersion),
                       TextAttribute("app.identifier", source.appIdentifier)}}};
    // The extra braces make "resourceLogs" and "scopeLogs" arrays of one object each. If all
    // events were skipped, the body is still well formed, with an empty "logRecords".
    Json body = {
        {"resourceLogs",
         {{{"resource", resource},
           {"scopeLogs", {{{"scope", {{"name", "sinkhole.analytics"}}}, {"logRecords", records}}}}}}}};
    return Dump(body);
}
