// The saved key-value store over SQLite, in sections:
//   Checking a file  statements, the table's shape, why a file cannot be used, the connection's set-up
//   Connecting       the kinds of value, connecting to a file (retried while another instance holds it)
//   Opening          where the file lies, and what is done with one that is missing, damaged or read-only
//   Values           reading, writing, deleting and listing values
#include "platform/storage/KeyValueStore.h"

#include <sqlite3.h>

#include <unistd.h>
#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/storage/SqliteFiles.h"
#include "platform/storage/SqliteMemory.h"
#include "platform/storage/ValueText.h"

// Checking a file -----------------------------------------------------------------------------------------

namespace {

// A second instance of the game may hold the file for a moment; wait that out rather than fail.
constexpr int BUSY_TIMEOUT_MS = 1000;
constexpr std::chrono::milliseconds RETRY_FOR{2000};
constexpr std::chrono::milliseconds RETRY_PAUSE{20};

std::atomic<std::uint64_t> g_changes = 0;

constexpr const char* CREATE_SQL =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value)";

class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* statement) : _statement(statement) {}
    ~StatementReset() { sqlite3_reset(_statement); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* _statement;
};

std::string Quoted(std::string_view key) {
    std::string quoted(1, '"');
    quoted.append(key).push_back('"');
    return quoted;
}

void LogMalformed(std::string_view key, PrefKind kind) {
    Debug::LogWarning("[Prefs]: the stored value of " + Quoted(key) + " is not a valid " +
                      std::string(ToString(kind)) + "; using the default");
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // A null pointer would bind NULL rather than an empty text.
    const char* data = text.data() != nullptr ? text.data() : "";
    return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

// The value column in the form the prefs command prints.
std::string ColumnValueText(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return std::to_string(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return ValueText::FormatFloat(sqlite3_column_double(statement, column));
        default:
            return ColumnText(statement, column);
    }
}

// Runs a statement that yields one text, such as a pragma's answer.
bool QueryText(sqlite3* db, const char* sql, std::string& answer) {
    sqlite3_stmt* statement = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
              sqlite3_step(statement) == SQLITE_ROW;
    if (ok) answer = ColumnText(statement, 0);
    sqlite3_finalize(statement);
    return ok;
}

// Our columns, found by name: a table made with other types or keys would store values we cannot read
// back. Columns a later version added are allowed; their values stay as they are.
bool HasOurColumns(sqlite3* db) {
    struct Column {
        std::string_view name;
        std::string_view type;
        int primaryKey;
    };
    constexpr std::array<Column, 3> EXPECTED = {{{"key", "TEXT", 1}, {"kind", "TEXT", 0}, {"value", "", 0}}};
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &statement, nullptr) != SQLITE_OK) {
        return false;
    }
    size_t found = 0;
    bool matches = true;
    int primaryKeys = 0;
    while (matches && sqlite3_step(statement) == SQLITE_ROW) {
        const std::string name = ColumnText(statement, 1);
        const int primaryKey = sqlite3_column_int(statement, 5);
        primaryKeys += primaryKey != 0;
        for (const Column& column : EXPECTED) {
            if (name != column.name) continue;
            matches = ValueText::EqualsIgnoreCase(ColumnText(statement, 2), column.type) &&
                      primaryKey == column.primaryKey;
            ++found;
        }
    }
    sqlite3_finalize(statement);
    return matches && found == EXPECTED.size() && primaryKeys == 1;
}

bool HasPrefsTable(sqlite3* db) {
    std::string name;
    return QueryText(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", name);
}

// Why a file could not be used, which decides what Open does with it.
enum class Failure {
    None,
    Busy,      // another process holds it: leave it alone
    ReadOnly,  // it can be read but not written: use its values, keep it as it is
    Unusable,  // not a store we can use: move it aside
    Other,     // cannot be opened at all (no permission, I/O): leave it alone
};

Failure Classify(sqlite3* db) {
    switch (sqlite3_extended_errcode(db) & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return Failure::Busy;
        case SQLITE_READONLY:
            return Failure::ReadOnly;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_SCHEMA:
        case SQLITE_ERROR:
            return Failure::Unusable;
        default:
            return Failure::Other;
    }
}

struct Problem {
    Failure failure = Failure::None;
    std::string reason;
};

Problem SqliteProblem(sqlite3* db) {
    return {Classify(db), sqlite3_errmsg(db)};
}

// The content checks shared by both ways of opening: an intact file whose prefs table, if any, is ours.
Problem CheckContent(sqlite3* db) {
    std::string check;
    if (!QueryText(db, "PRAGMA quick_check", check)) return SqliteProblem(db);
    if (check != "ok") return {Failure::Unusable, "the integrity check failed"};
    if (HasPrefsTable(db) && !HasOurColumns(db))
        return {Failure::Unusable, "its prefs table has other columns"};
    return {};
}

// Makes a writable db ready for our table.
Problem Configure(sqlite3* db) {
    if (sqlite3_db_readonly(db, "main") == 1) return {Failure::ReadOnly, "the file can only be read"};
    // synchronous=FULL syncs the log at every commit: a value whose write returned survives not only a
    // killed process (WAL with NORMAL would do for that) but also a power loss. Writes are rare.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        return SqliteProblem(db);
    }
    if (Problem problem = CheckContent(db); problem.failure != Failure::None) return problem;
    if (sqlite3_exec(db, CREATE_SQL, nullptr, nullptr, nullptr) != SQLITE_OK) return SqliteProblem(db);
    return {};
}

// A row of a damaged file's prefs table, its value as stored.
struct SalvagedRow {
    struct ValueFree {
        void operator()(sqlite3_value* value) const { sqlite3_value_free(value); }
    };
    using Value = std::unique_ptr<sqlite3_value, ValueFree>;

    std::string key;
    std::string kind;
    Value value;
};

struct Salvaged {
    std::vector<SalvagedRow> rows;
    bool complete = false;  // every row was read
};

// Reads the rows a store file that failed its checks still holds, changing nothing. A damaged index
// leaves every row readable; a damaged table page loses the rows on it.
Salvaged ReadWhatIsLeft(const std::filesystem::path& file) {
    Salvaged salvaged;
    // Read with its log, which holds the latest writes; the file alone when the log cannot be read.
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3* db = nullptr;
        sqlite3_stmt* select = nullptr;
        if (sqlite3_open_v2(SqliteFiles::FileUri(file, query).c_str(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs WHERE rowid = ?", -1, &select,
                               nullptr) == SQLITE_OK) {
            for (std::int64_t rowid : SqliteFiles::ReadableRowids(db, "prefs", salvaged.complete)) {
                sqlite3_bind_int64(select, 1, rowid);
                SalvagedRow::Value value;
                if (sqlite3_step(select) == SQLITE_ROW)
                    value.reset(sqlite3_value_dup(sqlite3_column_value(select, 2)));
                if (value)
                    salvaged.rows.push_back({ColumnText(select, 0), ColumnText(select, 1), std::move(value)});
                else
                    salvaged.complete = false;
                sqlite3_reset(select);
            }
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        if (!salvaged.rows.empty() || salvaged.complete) break;
    }
    return salvaged;
}

// Writes the salvaged rows into a fresh store's file, in one transaction; the number written.
size_t CarryInto(sqlite3* db, const std::vector<SalvagedRow>& rows) {
    if (db == nullptr || rows.empty()) return 0;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                           -1, &insert, nullptr) != SQLITE_OK) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
    }
    size_t carried = 0;
    for (const SalvagedRow& row : rows) {
        BindText(insert, 1, row.key);
        BindText(insert, 2, row.kind);
        sqlite3_bind_value(insert, 3, row.value.get());
        carried += sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return carried;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return 0;
}

// An environment variable holding an absolute path, or an empty path.
std::filesystem::path AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

// Connecting ----------------------------------------------------------------------------------------------

std::string_view ToString(PrefKind kind) {
    switch (kind) {
        case PrefKind::Int:
            return "int";
        case PrefKind::Float:
            return "float";
        case PrefKind::Text:
            return "text";
    }
    return "text";
}

std::optional<PrefKind> ParsePrefKind(std::string_view text) {
    for (PrefKind kind : {PrefKind::Int, PrefKind::Float, PrefKind::Text}) {
        if (text == ToString(kind)) return kind;
    }
    return std::nullopt;
}

struct KeyValueStore::Connected {
    std::unique_ptr<KeyValueStore> store;
    Failure failure = Failure::None;
    std::string reason;
};

KeyValueStore::KeyValueStore(sqlite3* db, std::filesystem::path path) : _db(db), _path(std::move(path)) {
    ++g_changes;
    if (!SqliteMemoryInstalled()) Debug::LogWarning("[Prefs]: SQLite allocates from the C heap");
}

std::uint64_t KeyValueStore::ChangeCount() {
    return g_changes.load();
}

KeyValueStore::~KeyValueStore() {
    for (sqlite3_stmt* statement : {_select, _upsert, _delete, _list}) sqlite3_finalize(statement);
    sqlite3_close(_db);
}

bool KeyValueStore::Prepare() {
    const std::array<std::pair<sqlite3_stmt**, const char*>, 4> statements = {{
        {&_select, "SELECT kind, value FROM prefs WHERE key = ?1"},
        {&_upsert,
         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
        {&_delete, "DELETE FROM prefs WHERE key = ?1"},
        {&_list, "SELECT key, kind, value FROM prefs ORDER BY key"},
    }};
    for (auto [statement, sql] : statements) {
        if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
            return false;
        }
    }
    return true;
}

KeyValueStore::Connected KeyValueStore::ConnectOnce(const std::filesystem::path& file) {
    const std::string name = file.empty() ? ":memory:" : file.string();
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The store owns the handle from here on, whatever happens next.
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(db, file));
    if (db == nullptr) return {nullptr, Failure::Other, "out of memory"};
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    Problem problem = opened == SQLITE_OK ? Configure(db) : SqliteProblem(db);
    if (problem.failure == Failure::None && !store->Prepare()) problem = SqliteProblem(db);
    if (problem.failure != Failure::None) return {nullptr, problem.failure, problem.reason};
    return {std::move(store), Failure::None, {}};
}

KeyValueStore::Connected KeyValueStore::Connect(const std::filesystem::path& file) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    for (;;) {
        const Clock::time_point attemptStart = Clock::now();
        Connected attempt = ConnectOnce(file);
        // Copies of the game starting together on a new file may all want the lock that switching the
        // journal mode needs; SQLite then answers one of them busy at once rather than wait. That is worth
        // another try. A lock held until the busy timeout ran out belongs to someone who keeps it.
        const bool answeredAtOnce =
            Clock::now() - attemptStart < std::chrono::milliseconds(BUSY_TIMEOUT_MS / 2);
        if (attempt.failure != Failure::Busy || !answeredAtOnce || Clock::now() - start > RETRY_FOR)
            return attempt;
        std::this_thread::sleep_for(RETRY_PAUSE);
    }
}

KeyValueStore::Connected KeyValueStore::ConnectReadOnly(const std::filesystem::path& file) {
    sqlite3* disk = nullptr;
    Problem problem;
    // Without a log beside it the file holds every value, and read as unchangeable it is opened without
    // creating the log and its index. With a log, that log holds the latest writes and must be read; when
    // this process may not open it, the file alone is still worth reading.
    std::error_code error;
    const bool hasLog = std::filesystem::exists(file.string() + "-wal", error);
    const std::vector<const char*> queries =
        hasLog ? std::vector<const char*>{"mode=ro", "immutable=1"} : std::vector<const char*>{"immutable=1"};
    for (const char* query : queries) {
        sqlite3_close(disk);
        disk = nullptr;
        if (sqlite3_open_v2(SqliteFiles::FileUri(file, query).c_str(), &disk, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            nullptr) != SQLITE_OK) {
            problem = disk != nullptr ? SqliteProblem(disk) : Problem{Failure::Other, "out of memory"};
            continue;
        }
        sqlite3_extended_result_codes(disk, 1);
        sqlite3_busy_timeout(disk, BUSY_TIMEOUT_MS);
        problem = CheckContent(disk);
        if (problem.failure != Failure::Other && problem.failure != Failure::ReadOnly) break;
    }
    if (problem.failure != Failure::None) {
        sqlite3_close(disk);
        return {nullptr, problem.failure, problem.reason};
    }
    // The values are copied into memory, where this session's writes go; the file is never written.
    sqlite3* memory = nullptr;
    sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(memory, file));
    sqlite3_backup* copy = memory != nullptr ? sqlite3_backup_init(memory, "main", disk, "main") : nullptr;
    const bool copied = copy != nullptr && sqlite3_backup_step(copy, -1) == SQLITE_DONE;
    sqlite3_backup_finish(copy);
    if (!copied) problem = SqliteProblem(disk);
    sqlite3_close(disk);
    if (!copied) return {nullptr, Failure::Other, "cannot read it: " + problem.reason};
    if (sqlite3_exec(memory, CREATE_SQL, nullptr, nullptr, nullptr) != SQLITE_OK || !store->Prepare())
        return {nullptr, Failure::Other, sqlite3_errmsg(memory)};
    store->_readOnly = true;
    return {std::move(store), Failure::None, {}};
}

std::unique_ptr<KeyValueStore> KeyValueStore::InMemory() {
    Connected connected = Connect({});
    if (connected.store) return std::move(connected.store);
    // Only a lack of memory gets here; a store without a database still answers every call safely.
    Debug::LogError("[Prefs]: cannot create an in-memory store: " + connected.reason);
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(nullptr, {}));
}

std::unique_ptr<KeyValueStore> KeyValueStore::Fallback() {
    std::unique_ptr<KeyValueStore> store = InMemory();
    store->_fallback = true;
    return store;
}

bool KeyValueStore::MayWrite(const std::filesystem::path& path) {
    return access(path.c_str(), W_OK) == 0;
}

// Opening -------------------------------------------------------------------------------------------------

namespace {
constexpr std::string_view NOT_KEPT = "; settings are kept in memory for this session only";

// The store file's place, or an error naming why there is none we may touch.
std::optional<std::filesystem::path> StoreFile(const std::filesystem::path& dataDir, bool& existed) {
    if (dataDir.empty()) {
        Debug::LogError("[Prefs]: no data directory" + std::string(NOT_KEPT));
        return std::nullopt;
    }
    const std::filesystem::path file = dataDir / KeyValueStore::FILE_NAME;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    existed = std::filesystem::exists(status);
    // Opening a FIFO waits for a writer for ever, and a device or a folder is nobody's store: leave it be.
    if (existed && !std::filesystem::is_regular_file(status)) {
        Debug::LogError("[Prefs]: " + file.string() + " is not a regular file" + std::string(NOT_KEPT));
        return std::nullopt;
    }
    return file;
}
}  // namespace

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& dataDir,
                                                   std::chrono::system_clock::time_point now,
                                                   WriteCheck mayWrite) {
    const std::string notKept(NOT_KEPT);
    std::error_code error;
    if (!dataDir.empty()) std::filesystem::create_directories(dataDir, error);
    if (error) {
        Debug::LogError("[Prefs]: cannot create the data directory " + dataDir.string() + ": " +
                        error.message() + notKept);
        return Fallback();
    }
    bool existed = false;
    const std::optional<std::filesystem::path> found = StoreFile(dataDir, existed);
    if (!found) return Fallback();
    const std::filesystem::path& file = *found;

    // A file this process may read but not write (or whose folder it may not write, where the log goes)
    // is another user's, or was made read-only on purpose: its values are used and it stays as it is.
    const bool readOnly = existed && (!mayWrite(file) || !mayWrite(dataDir));
    Connected first;
    if (readOnly)
        first = ConnectReadOnly(file);
    else if (SqliteFiles::IsForeignFile(file))
        first = {nullptr, Failure::Unusable, "not an SQLite database"};
    else
        first = Connect(file);
    if (first.failure == Failure::ReadOnly && existed) first = ConnectReadOnly(file);
    if (first.store) {
        if (first.store->IsReadOnly())
            Debug::LogWarning("[Prefs]: " + file.string() +
                              " can only be read: its values are used, and what changes now is kept until "
                              "the game quits");
        return std::move(first.store);
    }
    if (first.failure == Failure::Busy) {
        // Another process has it: moving a live file aside would lose that process's writes.
        Debug::LogError("[Prefs]: " + file.string() + " is in use (" + first.reason + ")" + notKept);
        return Fallback();
    }
    if (!existed) {
        Debug::LogError("[Prefs]: cannot create " + file.string() + " (" + first.reason + ")" + notKept);
        return Fallback();
    }
    if (first.failure != Failure::Unusable) {
        // Not a broken store but one this process cannot open: it may be fine for its owner.
        Debug::LogError("[Prefs]: cannot open " + file.string() + " (" + first.reason + ")" + notKept);
        return Fallback();
    }
    // What the file still holds goes into the fresh one; the file itself is kept aside.
    const Salvaged salvaged = SqliteFiles::IsForeignFile(file) ? Salvaged{} : ReadWhatIsLeft(file);
    std::string moveError;
    std::optional<std::filesystem::path> moved = SqliteFiles::MoveAside(file, now, moveError);
    if (!moved) {
        Debug::LogError("[Prefs]: " + moveError);
        Debug::LogError("[Prefs]: " + file.string() + " cannot be used (" + first.reason + ")" + notKept);
        return Fallback();
    }
    std::string warning = "[Prefs]: " + file.string() + " could not be used (" + first.reason +
                          "); moved it to " + moved->string();
    Connected fresh = Connect(file);
    if (!fresh.store)
        Debug::LogError("[Prefs]: cannot create " + file.string() + " (" + fresh.reason + ")" + notKept);
    std::unique_ptr<KeyValueStore> store = fresh.store ? std::move(fresh.store) : Fallback();
    const size_t carried = CarryInto(store->_db, salvaged.rows);
    const std::string into = store->IsFallback() ? " into this session's store" : " into a fresh store";
    if (carried == 0)
        warning += store->IsFallback() ? "" : " and started an empty store";
    else if (salvaged.complete && carried == salvaged.rows.size())
        warning +=
            " and carried all " + std::to_string(carried) + " values it held" + into + ": none was lost";
    else
        warning += " and carried the " + std::to_string(carried) + " values it could still read" + into +
                   "; the rest of its values could not be read and are lost, though kept in the moved file";
    Debug::LogWarning(warning);
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenForReading(const std::filesystem::path& dataDir) {
    bool existed = false;
    const std::optional<std::filesystem::path> found = StoreFile(dataDir, existed);
    if (!found) return Fallback();
    if (!existed) {
        // Nothing saved yet: an empty store, and still no file.
        std::unique_ptr<KeyValueStore> empty = InMemory();
        empty->_readOnly = true;
        return empty;
    }
    Connected connected = ConnectReadOnly(*found);
    if (connected.store) return std::move(connected.store);
    Debug::LogError("[Prefs]: cannot read " + found->string() + " (" + connected.reason + ")");
    return Fallback();
}

// Values --------------------------------------------------------------------------------------------------

bool KeyValueStore::SelectRow(std::string_view key) const {
    if (_select == nullptr) return false;
    BindText(_select, 1, key);
    const int stepped = sqlite3_step(_select);
    if (stepped == SQLITE_ROW) return true;
    if (stepped != SQLITE_DONE) {
        Debug::LogError("[Prefs]: cannot read " + Quoted(key) + ": " + sqlite3_errmsg(_db));
    }
    return false;
}

bool KeyValueStore::SelectValue(std::string_view key, PrefKind kind, int storageType) const {
    if (!SelectRow(key) || ColumnText(_select, 0) != ToString(kind)) return false;
    if (sqlite3_column_type(_select, 1) == storageType) return true;
    LogMalformed(key, kind);
    return false;
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(_mutex);
    StatementReset reset(_select);
    if (!SelectValue(key, PrefKind::Int, SQLITE_INTEGER)) return defaultValue;
    const sqlite3_int64 value = sqlite3_column_int64(_select, 1);
    if (value < INT_MIN || value > INT_MAX) {
        LogMalformed(key, PrefKind::Int);
        return defaultValue;
    }
    return static_cast<int>(value);
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(_mutex);
    StatementReset reset(_select);
    if (!SelectValue(key, PrefKind::Float, SQLITE_FLOAT)) return defaultValue;
    return static_cast<float>(sqlite3_column_double(_select, 1));
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(_mutex);
    StatementReset reset(_select);
    if (!SelectValue(key, PrefKind::Text, SQLITE_TEXT)) return std::string(defaultValue);
    return ColumnText(_select, 1);
}

bool KeyValueStore::Upsert(std::string_view key, PrefKind kind) {
    if (_upsert == nullptr) return false;
    ++g_changes;
    StatementReset reset(_upsert);
    BindText(_upsert, 1, key);
    BindText(_upsert, 2, ToString(kind));
    if (sqlite3_step(_upsert) == SQLITE_DONE) return true;
    Debug::LogError("[Prefs]: cannot store " + Quoted(key) + ": " + sqlite3_errmsg(_db));
    return false;
}

bool KeyValueStore::SetInt(std::string_view key, int value) {
    std::lock_guard lock(_mutex);
    sqlite3_bind_int(_upsert, 3, value);
    return Upsert(key, PrefKind::Int);
}

bool KeyValueStore::SetFloat(std::string_view key, float value) {
    // SQLite would store a NaN as NULL, which no read could give back.
    if (std::isnan(value)) {
        Debug::LogError("[Prefs]: cannot store " + Quoted(key) + ": the value is not a number");
        return false;
    }
    std::lock_guard lock(_mutex);
    sqlite3_bind_double(_upsert, 3, static_cast<double>(value));
    return Upsert(key, PrefKind::Float);
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
    std::lock_guard lock(_mutex);
    BindText(_upsert, 3, value);
    return Upsert(key, PrefKind::Text);
}

bool KeyValueStore::HasKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    StatementReset reset(_select);
    return SelectRow(key);
}

bool KeyValueStore::DeleteKey(std::string_view key) {
    std::lock_guard lock(_mutex);
    if (_delete == nullptr) return false;
    ++g_changes;
    StatementReset reset(_delete);
    BindText(_delete, 1, key);
    if (sqlite3_step(_delete) == SQLITE_DONE) return sqlite3_changes(_db) > 0;
    Debug::LogError("[Prefs]: cannot delete " + Quoted(key) + ": " + sqlite3_errmsg(_db));
    return false;
}

std::optional<PrefEntry> KeyValueStore::Find(std::string_view key) const {
    std::lock_guard lock(_mutex);
    StatementReset reset(_select);
    if (!SelectRow(key)) return std::nullopt;
    return PrefEntry{std::string(key), ColumnText(_select, 0), ColumnValueText(_select, 1)};
}

std::vector<PrefEntry> KeyValueStore::List() const {
    std::lock_guard lock(_mutex);
    std::vector<PrefEntry> entries;
    if (_list == nullptr) return entries;
    StatementReset reset(_list);
    int stepped;
    while ((stepped = sqlite3_step(_list)) == SQLITE_ROW) {
        entries.push_back({ColumnText(_list, 0), ColumnText(_list, 1), ColumnValueText(_list, 2)});
    }
    if (stepped != SQLITE_DONE) {
        Debug::LogError(std::string("[Prefs]: cannot list the store: ") + sqlite3_errmsg(_db));
    }
    return entries;
}

std::filesystem::path DefaultDataDir() {
    std::filesystem::path dataHome = AbsoluteFromEnvironment("XDG_DATA_HOME");
    if (dataHome.empty()) {
        std::filesystem::path home = AbsoluteFromEnvironment("HOME");
        if (home.empty()) {
            Debug::LogError("[Prefs]: neither XDG_DATA_HOME nor HOME is an absolute path; give --data-dir");
            return {};
        }
        dataHome = home / ".local" / "share";
    }
    return dataHome / "sinkhole";
}
