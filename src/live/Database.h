#pragma once
// The one interface the server's storage is written against, so that every statement is written once and
// runs on SQLite and on PostgreSQL alike. Statements use $1, $2 ... placeholders and every value is bound,
// never spliced into the text. Values travel as text (or null); callers convert.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The database cannot be reached or refused to work: the request is answered 503 and nothing is kept.
struct DatabaseDown : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using SqlValue = std::optional<std::string>;
using SqlRow = std::vector<SqlValue>;
using SqlParams = std::vector<SqlValue>;

// One connection, held by one thread for the length of a transaction.
class Connection {
public:
    virtual ~Connection() = default;
    // Runs one statement and gives its rows (none for statements without any). Throws DatabaseDown.
    virtual std::vector<SqlRow> Query(const std::string& sql, const SqlParams& params = {}) = 0;
    // Runs one statement and gives the number of rows it changed. Throws DatabaseDown.
    virtual std::int64_t Execute(const std::string& sql, const SqlParams& params = {}) = 0;
};

class Database {
public:
    enum class Kind { Sqlite, Postgres };

    virtual ~Database() = default;
    virtual Kind GetKind() const = 0;
    // Runs `work` on one connection inside a transaction: committed when it returns, rolled back when it
    // throws (the exception goes on). Throws DatabaseDown when no connection can be had.
    virtual void InTransaction(const std::function<void(Connection&)>& work) = 0;
};

// `where` is a postgresql:// (or postgres://) address, or else the path of an SQLite file. Throws
// DatabaseDown when it cannot be opened.
std::shared_ptr<Database> OpenDatabase(const std::string& where);
std::shared_ptr<Database> OpenSqliteDatabase(const std::string& path);
std::shared_ptr<Database> OpenPostgresDatabase(const std::string& address);

// The first column of the first row as an integer, 0 when there is none.
std::int64_t FirstInteger(const std::vector<SqlRow>& rows);
