#pragma once
// The events waiting to be uploaded, in SQLite at <data dir>/analytics.sqlite3 (WAL, so whatever was
// committed survives a crash of the program). One thread at a time: the analytics client's worker.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdk/analytics/AnalyticsEvent.h"

struct sqlite3;

class EventOutbox {
public:
    static constexpr std::string_view FILE_NAME = "analytics.sqlite3";
    // The most events kept: with no collector, or one that stays away, the oldest make room for new ones
    // rather than the file growing for as long as the game is played.
    static constexpr std::int64_t CAPACITY = 10'000;

    // Opens or creates the outbox in dataDir; the events of an outbox of an earlier version get their
    // identifiers here. A file that is not a usable outbox (not a database, other tables, or damaged:
    // checked at every opening) is moved aside as analytics.sqlite3.broken-<UTC stamp> (then -2, -3 ...,
    // never over an earlier one), and the events it still holds are carried into a fresh one. Null, with
    // `error` set, when no outbox can be had there.
    static std::unique_ptr<EventOutbox> Open(const std::filesystem::path& dataDir, std::string& error,
                                             std::int64_t capacity = CAPACITY);
    // Opens an existing outbox to look at, changing nothing; it needs no write access. Null without an
    // error when there is none yet (no file, or an empty one), null with `error` when the file cannot be
    // read as an outbox, and an outbox with `error` set when only part of it can be read.
    static std::unique_ptr<EventOutbox> OpenForReading(const std::filesystem::path& dataDir,
                                                       std::string& error);
    ~EventOutbox();
    EventOutbox(const EventOutbox&) = delete;
    EventOutbox& operator=(const EventOutbox&) = delete;

    // Each returns false (and logs why) when the database refused. Adding gives the event its identifier
    // (a random UUID, kept with it: every upload of the event carries the same one). Adding to a full
    // outbox drops the oldest event (with one warning per outbox opened).
    bool Add(std::int64_t timeUnixNano, std::string_view name, std::string_view attributes);
    // The oldest events first, at most `limit`.
    std::vector<StoredEvent> Oldest(size_t limit) const;
    // Every event that can be read, oldest first; `complete` is false when some could not be.
    std::vector<StoredEvent> Readable(bool& complete) const;
    bool Remove(const std::vector<std::int64_t>& ids);
    std::int64_t Count() const;

private:
    EventOutbox(sqlite3* db, std::int64_t capacity);
    // Stores the event as it is, with a new uid when it has none; its id is the outbox's to give.
    bool Insert(const StoredEvent& event);
    // The query of the events' columns, in StoredEvent's order, followed by `rest`.
    std::string SelectEvents(std::string_view rest) const;
    sqlite3* _db;
    std::int64_t _capacity;
    bool _hasUid;  // false only in an outbox of an earlier version opened for reading
    bool _overflowed = false;
};
