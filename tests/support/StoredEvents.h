#pragma once
// What an analytics client has stored in its outbox, each event as one line of text: its name, then every
// parameter as name=value in order, texts in quotes, e.g. level_complete item_id=0 game_id="com.x".
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdk/analytics/AnalyticsClient.h"
#include "platform/sdk/analytics/EventOutbox.h"

inline std::string DescribeStoredEvent(const StoredEvent& event) {
    std::string text = event.name;
    for (const auto& attribute : nlohmann::json::parse(event.attributes)) {
        const std::string key = attribute.at("key");
        if (key == "event.name") continue;
        const auto& value = attribute.at("value");
        text += " " + key + "=";
        text += value.contains("stringValue") ? "\"" + value.at("stringValue").get<std::string>() + "\""
                                              : value.at("intValue").get<std::string>();
    }
    return text;
}

// Waits for the client's worker to store what was logged, then reads the outbox in dataDir, oldest first.
inline std::vector<std::string> StoredEvents(AnalyticsClient& client, const std::filesystem::path& dataDir) {
    client.WaitUntilIdle();
    std::string error;
    std::vector<std::string> events;
    if (auto outbox = EventOutbox::OpenForReading(dataDir, error))
        for (const StoredEvent& e : outbox->Oldest(1000)) events.push_back(DescribeStoredEvent(e));
    return events;
}
