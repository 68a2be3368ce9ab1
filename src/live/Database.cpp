/*
 * Picks the storage engine from the address and reads single integers out of query rows.
 */
#include "live/Database.h"

std::shared_ptr<Database> OpenDatabase(const std::string& where) {
    if (where.starts_with("postgresql://") || where.starts_with("postgres://")) return OpenPostgresDatabase(where);
    return OpenSqliteDatabase(where);
}

std::int64_t FirstInteger(const std::vector<SqlRow>& rows) {
    // A null first value counts as 0 too.
    if (rows.empty() || rows.front().empty() || !rows.front().front()) return 0;
    try {
        return std::stoll(*rows.front().front());
    } catch (const std::exception&) {
        return 0;
    }
}
