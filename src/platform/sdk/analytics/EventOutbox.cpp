#include "platform/sdk/analytics/EventOutbox.h"

#include <sqlite3.h>

#include <chrono>
#include <optional>
#include <system_error>

#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/storage/SqliteFiles.h"

namespace {

constexpr const char* SCHEMA =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY AUTOINCREMENT, time_unix_nano INTEGER NOT NULL,"
    " name TEXT NOT NULL, attributes TEXT NOT NULL, uid TEXT NOT NULL DEFAULT '');";

// Whether the last failure on db says the file is no outbox of ours (not a database, damaged, other
// tables), rather than one that is busy, locked or not ours to open, which must be left as it is.
bool IsBroken(sqlite3* db) {
    // SQLITE_ERROR belongs here because it is what preparing the check query gives when the table
    // or one of its columns is missing. Busy, locked and cannot-open codes fall to the default, so
    // a file in use elsewhere is not moved away.
    switch (sqlite3_errcode(db)) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_SCHEMA:
        case SQLITE_ERROR:
            return true;
        default:
            return false;
    }
}

bool HasUidColumn(sqlite3* db) {
    sqlite3_stmt* column = nullptr;
    bool found = sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info('events') WHERE name = 'uid'", -1,
                                    &column, nullptr) == SQLITE_OK &&
                 sqlite3_step(column) == SQLITE_ROW;
    sqlite3_finalize(column);
    return found;
}

// Outboxes of earlier versions have no uid column: it is added, and each waiting event gets its identifier
// now, once, so that every later upload of it carries the same one. One transaction: all or nothing.
bool GiveEveryEventAUid(sqlite3* db) {
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok =
        HasUidColumn(db) || sqlite3_exec(db, "ALTER TABLE events ADD COLUMN uid TEXT NOT NULL DEFAULT ''",
                                         nullptr, nullptr, nullptr) == SQLITE_OK;
    std::vector<std::int64_t> missing;
    sqlite3_stmt* select = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "SELECT id FROM events WHERE uid = ''", -1, &select, nullptr) == SQLITE_OK;
    while (ok && sqlite3_step(select) == SQLITE_ROW) missing.push_back(sqlite3_column_int64(select, 0));
    sqlite3_finalize(select);
    sqlite3_stmt* update = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "UPDATE events SET uid = ? WHERE id = ?", -1, &update, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < missing.size(); ++i) {
        const std::string uid = NewUuidV4();
        sqlite3_bind_text(update, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(update, 2, missing[i]);
        ok = sqlite3_step(update) == SQLITE_DONE;
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

// Runs PRAGMA quick_check: whether the file is intact; nothing when the check could not run, and then
// sqlite3_errcode(db) says why.
std::optional<bool> QuickCheck(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    std::optional<bool> intact;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
        const auto* answer = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        intact = answer != nullptr && std::string_view(answer) == "ok";
    }
    sqlite3_finalize(check);  // a failed step's error stays the connection's
    return intact;
}

bool HasEventsTable(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    bool found = sqlite3_prepare_v2(db, "SELECT id, time_unix_nano, name, attributes FROM events LIMIT 1", -1,
                                    &check, nullptr) == SQLITE_OK;
    sqlite3_finalize(check);
    return found;
}

// Opens, checks and prepares the file; null when it is not a usable outbox, and then `broken` tells
// whether that is the file's fault.
sqlite3* ConnectForWriting(const std::filesystem::path& file, bool& broken) {
    broken = SqliteFiles::IsForeignFile(file);
    if (broken) return nullptr;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        broken = db != nullptr && IsBroken(db);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 1000);
    // A damaged page would fail every later write, run after run, while opening still looked fine.
    if (std::optional<bool> intact = QuickCheck(db); intact != true) {
        broken = intact.has_value() || IsBroken(db);
        sqlite3_close(db);
        return nullptr;
    }
    if (sqlite3_exec(db, SCHEMA, nullptr, nullptr, nullptr) != SQLITE_OK || !GiveEveryEventAUid(db) ||
        !HasEventsTable(db)) {
        broken = IsBroken(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// Opens the file to read, changing nothing; null when it cannot be read as an outbox. Without a log beside
// it the file holds every event and is read as unchangeable, which needs no write access to the folder;
// with a log, that log holds the latest events and is read when this process may. `incomplete` tells
// what could not be read of an outbox that opened.
sqlite3* ConnectForReading(const std::filesystem::path& file, std::string& incomplete) {
    std::error_code ec;
    const std::string log = file.string() + "-wal";
    const bool hasLog = std::filesystem::file_size(log, ec) > 0 && !ec;
    for (const char* query : hasLog ? std::vector<const char*>{"mode=ro", "immutable=1"}
                                    : std::vector<const char*>{"immutable=1"}) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(SqliteFiles::FileUri(file, query).c_str(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            HasEventsTable(db)) {
            sqlite3_busy_timeout(db, 1000);
            if (hasLog && std::string_view(query) == "immutable=1")
                incomplete = "its log " + log + " cannot be read";
            else if (QuickCheck(db) != true)
                incomplete = "it is damaged";
            return db;
        }
        sqlite3_close(db);
    }
    return nullptr;
}

// Owns one prepared statement and finalizes it on scope exit, early returns included. An
// unfinalized statement would make sqlite3_close refuse to close the database. When preparing
// fails the pointer stays null, so callers test the object before binding.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &_statement, nullptr); }
    ~Statement() { sqlite3_finalize(_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return _statement; }
    explicit operator bool() const { return _statement != nullptr; }

private:
    sqlite3_stmt* _statement = nullptr;
};

std::string Text(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // The byte count is asked for after the text, so it measures the UTF-8 form just fetched, and
    // text with a zero byte inside keeps its full length. A NULL column reads as an empty string.
    return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                           : std::string();
}

// The event in a row of SelectEvents.
StoredEvent EventAt(sqlite3_stmt* row) {
    return {sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1), Text(row, 2), Text(row, 3),
            Text(row, 4)};
}

// Returns false so that callers can log and fail in one return statement. It has to run before
// another call on db replaces the error message.
bool Refused(sqlite3* db, std::string_view what) {
    Debug::LogError("[Analytics]: the outbox could not " + std::string(what) + ": " + sqlite3_errmsg(db));
    return false;
}

}  // namespace

std::unique_ptr<EventOutbox> EventOutbox::Open(const std::filesystem::path& dataDir, std::string& error,
                                               std::int64_t capacity) {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    const std::filesystem::path file = dataDir / FILE_NAME;
    bool broken = false;
    if (sqlite3* db = ConnectForWriting(file, broken))
        return std::unique_ptr<EventOutbox>(new EventOutbox(db, capacity));
    error = "the outbox " + file.string() + " cannot be opened";
    if (!broken || !std::filesystem::exists(file, ec)) return nullptr;

    // What the damaged file still holds goes into the fresh one; the file itself is kept aside.
    std::vector<StoredEvent> readable;
    bool complete = false;
    std::string ignored;
    if (sqlite3* old = SqliteFiles::IsForeignFile(file) ? nullptr : ConnectForReading(file, ignored))
        readable = EventOutbox(old, capacity).Readable(complete);
    std::optional<std::filesystem::path> moved =
        SqliteFiles::MoveAside(file, std::chrono::system_clock::now(), error);
    if (!moved) return nullptr;
    sqlite3* db = ConnectForWriting(file, broken);
    if (db == nullptr) return nullptr;
    std::unique_ptr<EventOutbox> outbox(new EventOutbox(db, capacity));
    size_t carried = 0;
    for (const StoredEvent& event : readable) carried += outbox->Insert(event);
    Debug::LogWarning("[Analytics]: " + file.string() + " was not a usable outbox; moved aside as " +
                      moved->filename().string() + ", and the " + std::to_string(carried) +
                      " events it still held carried into a fresh one");
    error.clear();
    return outbox;
}

std::unique_ptr<EventOutbox> EventOutbox::OpenForReading(const std::filesystem::path& dataDir,
                                                         std::string& error) {
    const std::filesystem::path file = dataDir / FILE_NAME;
    std::error_code ec;
    // No file, or the empty one a first run leaves before its first event: nothing was logged.
    if (!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0) return nullptr;
    std::string incomplete;
    if (sqlite3* db = SqliteFiles::IsForeignFile(file) ? nullptr : ConnectForReading(file, incomplete)) {
        if (!incomplete.empty()) error = file.string() + " cannot be read whole: " + incomplete;
        return std::unique_ptr<EventOutbox>(new EventOutbox(db, CAPACITY));
    }
    error = file.string() + " is not a readable outbox";
    return nullptr;
}

EventOutbox::EventOutbox(sqlite3* db, std::int64_t capacity)
    : _db(db), _capacity(capacity), _hasUid(HasUidColumn(db)) {}

EventOutbox::~EventOutbox() {
    sqlite3_close(_db);
}

bool EventOutbox::Add(std::int64_t timeUnixNano, std::string_view name, std::string_view attributes) {
    return Insert({0, timeUnixNano, std::string(name), std::string(attributes), NewUuidV4()});
}

bool EventOutbox::Insert(const StoredEvent& event) {
    Statement insert(_db, "INSERT INTO events(time_unix_nano, name, attributes, uid) VALUES(?, ?, ?, ?)");
    if (!insert) return Refused(_db, "store an event");
    const std::string uid = event.uid.empty() ? NewUuidV4() : event.uid;
    sqlite3_bind_int64(insert.get(), 1, event.timeUnixNano);
    sqlite3_bind_text64(insert.get(), 2, event.name.data(), event.name.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(insert.get(), 3, event.attributes.data(), event.attributes.size(), SQLITE_STATIC,
                        SQLITE_UTF8);
    sqlite3_bind_text64(insert.get(), 4, uid.data(), uid.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) return Refused(_db, "store an event");
    // Ids only grow, so at most a capacity of them lie within a capacity of the newest: any older is
    // overflow.
    Statement trim(_db, "DELETE FROM events WHERE id <= ?");
    if (!trim) return Refused(_db, "make room for an event");
    sqlite3_bind_int64(trim.get(), 1, sqlite3_last_insert_rowid(_db) - _capacity);
    if (sqlite3_step(trim.get()) != SQLITE_DONE) return Refused(_db, "make room for an event");
    if (sqlite3_changes(_db) > 0 && !_overflowed) {
        _overflowed = true;
        Debug::LogWarning("[Analytics]: the outbox holds " + std::to_string(_capacity) +
                          " events, its most; the oldest now make room for new ones");
    }
    return true;
}

std::string EventOutbox::SelectEvents(std::string_view rest) const {
    // An outbox only looked at may be one of an earlier version, without identifiers yet.
    return std::string("SELECT id, time_unix_nano, name, attributes, ") + (_hasUid ? "uid" : "''") +
           " FROM events " + std::string(rest);
}

std::vector<StoredEvent> EventOutbox::Oldest(size_t limit) const {
    std::vector<StoredEvent> events;
    Statement select(_db, SelectEvents("ORDER BY id ASC LIMIT ?").c_str());
    if (!select) return events;
    sqlite3_bind_int64(select.get(), 1, static_cast<sqlite3_int64>(limit));
    while (sqlite3_step(select.get()) == SQLITE_ROW) events.push_back(EventAt(select.get()));
    return events;
}

std::vector<StoredEvent> EventOutbox::Readable(bool& complete) const {
    std::vector<StoredEvent> events;
    const std::vector<std::int64_t> ids = SqliteFiles::ReadableRowids(_db, "events", complete);
    Statement select(_db, SelectEvents("WHERE id = ?").c_str());
    if (!select) {
        complete = false;
        return events;
    }
    for (std::int64_t id : ids) {
        sqlite3_bind_int64(select.get(), 1, id);
        if (sqlite3_step(select.get()) == SQLITE_ROW)
            events.push_back(EventAt(select.get()));
        else
            complete = false;
        sqlite3_reset(select.get());
    }
    return events;
}

// Removes all the ids in one transaction or none of them. An id that is no longer stored deletes
// no row and still counts as success, so events trimmed in the meantime do no harm.
bool EventOutbox::Remove(const std::vector<std::int64_t>& ids) {
    if (sqlite3_exec(_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Refused(_db, "remove events");
    Statement remove(_db, "DELETE FROM events WHERE id = ?");
    bool ok = static_cast<bool>(remove);
    for (std::int64_t id : ids) {
        if (!ok) break;
        sqlite3_bind_int64(remove.get(), 1, id);
        ok = sqlite3_step(remove.get()) == SQLITE_DONE;
        // A stepped statement must be reset before it takes the next id; binding would otherwise
        // be refused.
        sqlite3_reset(remove.get());
    }
    if (!ok) {
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return Refused(_db, "remove events");
    }
    return sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ||
           Refused(_db, "remove events");
}

std::int64_t EventOutbox::Count() const {
    Statement count(_db, "SELECT COUNT(*) FROM events");
    // Zero also stands for a count that could not be read.
    if (!count || sqlite3_step(count.get()) != SQLITE_ROW) return 0;
    return sqlite3_column_int64(count.get(), 0);
}
