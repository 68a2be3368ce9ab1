#pragma once
// Reads an OTLP/HTTP JSON logs request (ExportLogsServiceRequest) into the events the server stores.
// All or nothing: one malformed record refuses the whole body, so a refused body changes nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LiveEvent {
    std::string uid;         // log.record.uid, or a digest of the record when a sender sets none
    std::int64_t timeMs = 0;  // the record's time, milliseconds since 1970 (UTC)
    std::string app;          // the resource's app.identifier (else service.name)
    std::string name;         // event.name, else the record's body text
    std::int64_t level = -1;  // level_number, when the record has one
    std::string attributes;   // the record's attribute list, as JSON
};

struct ParsedLogs {
    std::vector<LiveEvent> events;
    std::string error;  // empty when the body was readable
};

constexpr size_t MAX_LOG_RECORDS = 10'000;

// `receivedMs` stands in for records without a time.
ParsedLogs ParseOtlpLogs(std::string_view body, std::int64_t receivedMs);
