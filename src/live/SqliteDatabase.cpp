// SQLite: one connection shared by the server's threads, one transaction at a time. WAL with
// synchronous=NORMAL keeps what was committed through a crash of the program and lets a commit go
// without waiting for the disk each time, which is what ingest at thousands of events a second needs.
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "live/Database.h"

namespace {

// $1, $2 ... become ?1, ?2 ..., SQLite's numbered form of the same placeholders.
std::string NumberedPlaceholders(const std::string& sql) {
    std::string out = sql;
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '$' && out[i + 1] >= '1' && out[i + 1] <= '9') out[i] = '?';
    return out;
}

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(sqlite3* db) : _db(db) {}
    ~SqliteConnection() override {
        for (auto& [sql, statement] : _statements) sqlite3_finalize(statement);
        sqlite3_close(_db);
    }

    std::vector<SqlRow> Query(const std::string& sql, const SqlParams& params) override {
        sqlite3_stmt* statement = Prepared(sql, params);
        std::vector<SqlRow> rows;
        for (;;) {
            int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) Fail("step");
            SqlRow row;
            int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                if (text == nullptr)
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, c))));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement);
        return rows;
    }

    std::int64_t Execute(const std::string& sql, const SqlParams& params) override {
        Query(sql, params);
        return sqlite3_changes64(_db);
    }

    void Script(const char* sql) {
        if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("exec");
    }

private:
    sqlite3_stmt* Prepared(const std::string& sql, const SqlParams& params) {
        auto found = _statements.find(sql);
        sqlite3_stmt* statement = nullptr;
        if (found != _statements.end()) {
            statement = found->second;
        } else {
            std::string numbered = NumberedPlaceholders(sql);
            if (sqlite3_prepare_v2(_db, numbered.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail("prepare");
            _statements.emplace(sql, statement);
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        for (size_t i = 0; i < params.size(); ++i) {
            int index = static_cast<int>(i) + 1;
            int rc = params[i] ? sqlite3_bind_text64(statement, index, params[i]->data(), params[i]->size(),
                                                     SQLITE_TRANSIENT, SQLITE_UTF8)
                               : sqlite3_bind_null(statement, index);
            if (rc != SQLITE_OK) Fail("bind");
        }
        return statement;
    }

    [[noreturn]] void Fail(const char* what) {
        throw DatabaseDown(std::string("SQLite ") + what + ": " + sqlite3_errmsg(_db));
    }

    sqlite3* _db;
    std::map<std::string, sqlite3_stmt*, std::less<>> _statements;
};

// Copies the write-ahead log back into the database file, on a connection and a thread of its own: the
// copy and its wait for the disk then never hold up a request. The log's own automatic copy stays as a
// safety net at a much larger size, for when this one falls behind.
class Checkpointer {
public:
    explicit Checkpointer(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(_db);
            _db = nullptr;
            return;
        }
        sqlite3_busy_timeout(_db, 1000);
        _thread = std::thread([this] { Run(); });
    }
    ~Checkpointer() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_one();
        if (_thread.joinable()) _thread.join();
        sqlite3_close(_db);
    }

private:
    void Run() {
        std::unique_lock lock(_mutex);
        while (!_wake.wait_for(lock, std::chrono::milliseconds(250), [this] { return _stopping; })) {
            lock.unlock();
            sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    sqlite3* _db = nullptr;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::thread _thread;
};

class SqliteDatabase final : public Database {
public:
    SqliteDatabase(sqlite3* db, const std::string& path) : _connection(db) {
        _connection.Script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON; "
                           "PRAGMA wal_autocheckpoint=20000;");
        _checkpointer = std::make_unique<Checkpointer>(path);
    }
    Kind GetKind() const override { return Kind::Sqlite; }

    void InTransaction(const std::function<void(Connection&)>& work) override {
        std::lock_guard lock(_mutex);
        _connection.Script("BEGIN IMMEDIATE");
        try {
            work(_connection);
            _connection.Script("COMMIT");
        } catch (...) {
            try {
                _connection.Script("ROLLBACK");
            } catch (const DatabaseDown&) {
                // Nothing was committed either way.
            }
            throw;
        }
    }

private:
    std::mutex _mutex;
    SqliteConnection _connection;
    std::unique_ptr<Checkpointer> _checkpointer;
};

}  // namespace

std::shared_ptr<Database> OpenSqliteDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw DatabaseDown("SQLite cannot open " + path + ": " + message);
    }
    sqlite3_busy_timeout(db, 5000);
    return std::make_shared<SqliteDatabase>(db, path);
}
