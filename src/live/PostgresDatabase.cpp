// PostgreSQL through libpq: a small pool of connections, each used by one thread at a time. A connection
// that broke is reset on its next use, so the server comes back by itself when the database does.
#include <libpq-fe.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "live/Database.h"

namespace {

constexpr size_t POOL_SIZE = 8;

// libpq's messages run over several lines; the server's log takes one line per event.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(PGconn* conn) : _conn(conn) {}
    ~PostgresConnection() override { PQfinish(_conn); }

    std::vector<SqlRow> Query(const std::string& sql, const SqlParams& params) override {
        PGresult* result = Run(sql, params);
        std::vector<SqlRow> rows;
        int count = PQntuples(result);
        int columns = PQnfields(result);
        rows.reserve(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r) {
            SqlRow row;
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(result, r, c))
                    row.emplace_back(std::nullopt);
                else
                    row.emplace_back(std::string(PQgetvalue(result, r, c),
                                                 static_cast<size_t>(PQgetlength(result, r, c))));
            }
            rows.push_back(std::move(row));
        }
        PQclear(result);
        return rows;
    }

    std::int64_t Execute(const std::string& sql, const SqlParams& params) override {
        PGresult* result = Run(sql, params);
        const char* changed = PQcmdTuples(result);
        std::int64_t count = changed != nullptr && *changed != '\0' ? std::stoll(changed) : 0;
        PQclear(result);
        return count;
    }

    // Begins a transaction. A connection that broke (the database restarted, the network went, an
    // administrator ended it) is only found out when it is used: it gets one try to reconnect then.
    void Begin() {
        if (PQstatus(_conn) == CONNECTION_OK) {
            try {
                Execute("BEGIN", {});
                return;
            } catch (const DatabaseDown&) {
                if (PQstatus(_conn) == CONNECTION_OK) throw;
            }
        }
        PQreset(_conn);
        if (PQstatus(_conn) != CONNECTION_OK) throw DatabaseDown("PostgreSQL is not reachable");
        PQsetNoticeProcessor(_conn, [](void*, const char*) {}, nullptr);
        Execute("BEGIN", {});
    }

private:
    PGresult* Run(const std::string& sql, const SqlParams& params) {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const SqlValue& p : params) values.push_back(p ? p->c_str() : nullptr);
        PGresult* result = PQexecParams(_conn, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                        values.data(), nullptr, nullptr, 0);
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string message = PQerrorMessage(_conn);
            PQclear(result);
            throw DatabaseDown("PostgreSQL: " + OneLine(message));
        }
        return result;
    }

    PGconn* _conn;
};

class PostgresDatabase final : public Database {
public:
    explicit PostgresDatabase(const std::string& address) {
        for (size_t i = 0; i < POOL_SIZE; ++i) {
            PGconn* conn = PQconnectdb(address.c_str());
            auto connection = std::make_unique<PostgresConnection>(conn);
            if (PQstatus(conn) != CONNECTION_OK) {
                throw DatabaseDown("PostgreSQL cannot connect: " + OneLine(PQerrorMessage(conn)));
            }
            // Notices (such as "relation already exists, skipping") are not the operator's business.
            PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
            _idle.push_back(std::move(connection));
        }
    }
    Kind GetKind() const override { return Kind::Postgres; }

    void InTransaction(const std::function<void(Connection&)>& work) override {
        std::unique_ptr<PostgresConnection> connection = Take();
        struct GiveBack {
            PostgresDatabase* self;
            std::unique_ptr<PostgresConnection>& connection;
            ~GiveBack() { self->Return(std::move(connection)); }
        } giveBack{this, connection};
        connection->Begin();
        try {
            work(*connection);
            connection->Execute("COMMIT", {});
        } catch (...) {
            try {
                connection->Execute("ROLLBACK", {});
            } catch (const DatabaseDown&) {
                // A broken connection rolled back by itself.
            }
            throw;
        }
    }

private:
    std::unique_ptr<PostgresConnection> Take() {
        std::unique_lock lock(_mutex);
        _available.wait(lock, [this] { return !_idle.empty(); });
        auto connection = std::move(_idle.front());
        _idle.pop_front();
        return connection;
    }
    void Return(std::unique_ptr<PostgresConnection> connection) {
        {
            std::lock_guard lock(_mutex);
            _idle.push_back(std::move(connection));
        }
        _available.notify_one();
    }

    std::mutex _mutex;
    std::condition_variable _available;
    std::deque<std::unique_ptr<PostgresConnection>> _idle;
};

}  // namespace

std::shared_ptr<Database> OpenPostgresDatabase(const std::string& address) {
    return std::make_shared<PostgresDatabase>(address);
}
