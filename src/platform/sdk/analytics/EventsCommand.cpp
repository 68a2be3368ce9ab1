/*
 * Lists the waiting events on `out`, one a line, and reports trouble on `err`. RunEventsCommand
 * opens the outbox for reading, has UtcTime and Parameters format each row that can be read, and
 * settles the exit code last. Rows are printed before any error, so a partly readable outbox still
 * yields what it has.
 */
#include "platform/sdk/analytics/EventsCommand.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ctime>

#include "platform/sdk/analytics/EventOutbox.h"

namespace {

std::string UtcTime(std::int64_t unixNano) {
    // The division drops the fraction of a second: 1'500'000'000 gives 1, shown as
    // 1970-01-01T00:00:01Z.
    std::time_t seconds = static_cast<std::time_t>(unixNano / 1'000'000'000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// "level=3, game_mode=classic" from the stored attribute list, without the event name.
std::string Parameters(const std::string& attributes) {
    // With exceptions turned off, text that does not parse comes back as a discarded value, which
    // is no array either.
    nlohmann::json list = nlohmann::json::parse(attributes, nullptr, false);
    if (!list.is_array()) return "(unreadable)";
    std::string text;
    for (const auto& attribute : list) {
        if (!attribute.is_object() || !attribute.contains("key") || !attribute["key"].is_string()) continue;
        const std::string& key = attribute["key"].get_ref<const std::string&>();
        if (key == "event.name" || !attribute.contains("value") || !attribute["value"].is_object()) continue;
        const auto& value = attribute["value"];
        std::string shown;
        // An intValue counts only when its JSON is a string, such as "3"; a value of another kind
        // leaves `shown` empty and prints as "key=".
        for (const char* kind : {"stringValue", "intValue"})
            if (value.contains(kind) && value[kind].is_string()) shown = value[kind].get<std::string>();
        if (!text.empty()) text += ", ";
        text += key + "=" + shown;
    }
    return text;
}

}  // namespace

int RunEventsCommand(const std::filesystem::path& dataDir, std::span<const std::string> args,
                     std::ostream& out, std::ostream& err) {
    if (args.size() != 1 || args[0] != "list") {
        err << "usage: sinkhole [--data-dir DIR] events list\n";
        return 2;
    }
    std::string error;
    std::unique_ptr<EventOutbox> outbox = EventOutbox::OpenForReading(dataDir, error);
    bool complete = true;
    if (outbox != nullptr)
        for (const StoredEvent& event : outbox->Readable(complete))
            out << event.id << '\t' << UtcTime(event.timeUnixNano) << '\t' << event.name << '\t'
                << Parameters(event.attributes) << '\n';
    // An error from opening is kept, being the more exact one.
    if (error.empty() && !complete) error = "some events in the outbox cannot be read";
    if (error.empty()) return 0;  // all listed, or nothing was ever logged here
    err << "sinkhole: " << error << "\n";
    return 1;
}
