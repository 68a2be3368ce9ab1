#pragma once
// An analytics event as the game logs it: a name and ordered parameters, each a text or a 64-bit integer.
// The usual limits hold: event and parameter names of 1 to 40 letters, digits and underscores starting
// with a letter; at most 25 parameters; text values of at most 100 characters.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct AnalyticsParameter {
    // The service's standard parameter names.
    static constexpr std::string_view ITEM_ID = "item_id";
    static constexpr std::string_view ITEM_NAME = "item_name";

    std::string name;
    std::variant<std::string, std::int64_t> value;
};

struct AnalyticsLimits {
    static constexpr size_t MAX_NAME_LENGTH = 40;
    static constexpr size_t MAX_PARAMETERS = 25;
    static constexpr size_t MAX_TEXT_LENGTH = 100;
};

// What breaks the limits, e.g. "parameter 3 (\"level name\"): names are letters, digits and underscores
// starting with a letter"; empty when the event may be logged.
std::string CheckAnalyticsEvent(std::string_view name, std::span<const AnalyticsParameter> parameters);

// One stored event. `attributes` is the OpenTelemetry attribute list of its parameters, as JSON text.
struct StoredEvent {
    std::int64_t id = 0;
    std::int64_t timeUnixNano = 0;
    std::string name;
    std::string attributes;
    std::string uid;  // the event's own identifier, the same in every upload of it
};

// The OpenTelemetry JSON attribute list of an event's parameters: the event name first, as
// "event.name", then every parameter in order ({"stringValue"} or {"intValue"} as a decimal text).
std::string EventAttributes(std::string_view name, std::span<const AnalyticsParameter> parameters);

// What the collector is told about where the events come from.
struct EventSource {
    std::string serviceName = "sinkhole";
    std::string serviceVersion;
    std::string appIdentifier;
};
// One OTLP/HTTP JSON logs request holding the events as log records, oldest first, each with its uid as
// the attribute "log.record.uid" after its parameters. Events whose stored attributes do not parse are
// left out and listed in `skipped`.
std::string OtlpLogsBody(const EventSource& source, std::span<const StoredEvent> events,
                         std::vector<std::int64_t>* skipped = nullptr);
