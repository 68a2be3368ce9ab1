#include "platform/storage/KeyValueStore.h"

#include <sqlite3.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/engine/Debug.h"
#include "platform/storage/ValueText.h"

namespace {

// A second instance of the game may hold the file for a moment; wait that out rather than fail.
constexpr int BUSY_TIMEOUT_MS = 1000;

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

bool IsBusy(sqlite3* db) {
    const int code = sqlite3_extended_errcode(db) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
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

// Our columns, in order: a table made with other types or keys would store values we cannot read back.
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
    size_t count = 0;
    bool matches = true;
    while (matches && sqlite3_step(statement) == SQLITE_ROW) {
        matches = count < EXPECTED.size() && ColumnText(statement, 1) == EXPECTED[count].name &&
                  ValueText::EqualsIgnoreCase(ColumnText(statement, 2), EXPECTED[count].type) &&
                  sqlite3_column_int(statement, 5) == EXPECTED[count].primaryKey;
        ++count;
    }
    sqlite3_finalize(statement);
    return matches && count == EXPECTED.size();
}

// Makes db ready for our table; returns why it cannot be used, or an empty text.
std::string Configure(sqlite3* db) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, BUSY_TIMEOUT_MS);
    // synchronous=FULL syncs the log at every commit: a value whose write returned survives not only a
    // killed process (WAL with NORMAL would do for that) but also a power loss. Writes are rare.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        return sqlite3_errmsg(db);
    }
    std::string check;
    if (!QueryText(db, "PRAGMA quick_check", check)) return sqlite3_errmsg(db);
    if (check != "ok") return "the integrity check failed";
    if (sqlite3_db_readonly(db, "main") == 1) return "the file can only be read";
    if (sqlite3_exec(db, CREATE_SQL, nullptr, nullptr, nullptr) != SQLITE_OK) return sqlite3_errmsg(db);
    if (!HasOurColumns(db)) return "its prefs table has other columns";
    return {};
}

// Opening a file that is no database would let SQLite discard the -wal and -shm beside it, so a file
// without SQLite's header is moved aside unopened. An empty file is a valid new database.
bool IsForeignFile(const std::filesystem::path& file) {
    constexpr char SQLITE_HEADER[] = "SQLite format 3";  // with its final NUL: the 16 bytes of the header
    char header[sizeof(SQLITE_HEADER)] = {};
    std::ifstream stream(file, std::ios::binary);
    stream.read(header, sizeof(header));
    const std::streamsize count = stream.gcount();
    return count > 0 && (count < std::streamsize(sizeof(header)) ||
                         std::memcmp(header, SQLITE_HEADER, sizeof(header)) != 0);
}

std::string UtcStamp(std::chrono::system_clock::time_point now) {
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Renames file and its -wal and -shm companions with one ".broken-<stamp>" suffix that none of the
// three new names has yet; returns the file's new name. A companion left behind would be replayed into
// the fresh file, so failing to move any of them fails the whole move.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::chrono::system_clock::time_point now) {
    const std::array<std::string, 3> names = {file.string(), file.string() + "-wal", file.string() + "-shm"};
    const std::string stamp = UtcStamp(now);
    std::error_code error;
    std::string suffix;
    for (int attempt = 1;; ++attempt) {
        suffix.assign(".broken-").append(stamp);
        if (attempt > 1) suffix.append(1, '-').append(std::to_string(attempt));
        bool taken = false;
        for (const std::string& name : names) taken = taken || std::filesystem::exists(name + suffix, error);
        if (!taken) break;
    }
    for (const std::string& name : names) {
        if (name != names[0] && !std::filesystem::exists(name, error)) continue;
        std::filesystem::rename(name, name + suffix, error);
        if (error) {
            Debug::LogError("[Prefs]: cannot move " + name + " aside: " + error.message());
            return std::nullopt;
        }
    }
    return names[0] + suffix;
}

// An environment variable holding an absolute path, or an empty path.
std::filesystem::path AbsoluteFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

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
    std::string error;
    bool busy = false;
};

KeyValueStore::KeyValueStore(sqlite3* db, std::filesystem::path path) : _db(db), _path(std::move(path)) {}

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

KeyValueStore::Connected KeyValueStore::Connect(const std::filesystem::path& file) {
    const std::string name = file.empty() ? ":memory:" : file.string();
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The store owns the handle from here on, whatever happens next.
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(db, file));
    if (db == nullptr) return {nullptr, "out of memory", false};
    std::string error = opened == SQLITE_OK ? Configure(db) : sqlite3_errmsg(db);
    if (error.empty() && !store->Prepare()) error = sqlite3_errmsg(db);
    if (!error.empty()) return {nullptr, error, IsBusy(db)};
    return {std::move(store), {}, false};
}

std::unique_ptr<KeyValueStore> KeyValueStore::InMemory() {
    Connected connected = Connect({});
    if (connected.store) return std::move(connected.store);
    // Only a lack of memory gets here; a store without a database still answers every call safely.
    Debug::LogError("[Prefs]: cannot create an in-memory store: " + connected.error);
    return std::unique_ptr<KeyValueStore>(new KeyValueStore(nullptr, {}));
}

std::unique_ptr<KeyValueStore> KeyValueStore::Fallback() {
    std::unique_ptr<KeyValueStore> store = InMemory();
    store->_fallback = true;
    return store;
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& dataDir,
                                                   std::chrono::system_clock::time_point now) {
    const std::string notKept = "; settings are kept in memory for this session only";
    if (dataDir.empty()) {
        Debug::LogError("[Prefs]: no data directory" + notKept);
        return Fallback();
    }
    std::error_code error;
    std::filesystem::create_directories(dataDir, error);
    if (error) {
        Debug::LogError("[Prefs]: cannot create the data directory " + dataDir.string() + ": " +
                        error.message() + notKept);
        return Fallback();
    }
    const std::filesystem::path file = dataDir / FILE_NAME;
    const bool existed = std::filesystem::exists(file, error);

    Connected first =
        IsForeignFile(file) ? Connected{nullptr, "not an SQLite database", false} : Connect(file);
    if (first.store) return std::move(first.store);
    if (first.busy) {
        // Another process has it: moving a live file aside would lose that process's writes.
        Debug::LogError("[Prefs]: " + file.string() + " is in use (" + first.error + ")" + notKept);
        return Fallback();
    }
    if (!existed) {
        Debug::LogError("[Prefs]: cannot create " + file.string() + " (" + first.error + ")" + notKept);
        return Fallback();
    }
    std::optional<std::filesystem::path> moved = MoveAside(file, now);
    if (!moved) {
        Debug::LogError("[Prefs]: " + file.string() + " cannot be used (" + first.error + ")" + notKept);
        return Fallback();
    }
    Debug::LogWarning("[Prefs]: " + file.string() + " could not be used (" + first.error + "); moved it to " +
                      moved->string() + " and started an empty store");
    Connected fresh = Connect(file);
    if (fresh.store) return std::move(fresh.store);
    Debug::LogError("[Prefs]: cannot create " + file.string() + " (" + fresh.error + ")" + notKept);
    return Fallback();
}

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
