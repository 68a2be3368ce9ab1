/*
 * Builds SQLite URIs, tells SQLite databases from other files by their first bytes, renames a
 * database together with its side files, and collects the rowids a damaged table still yields. The
 * functions share no state: the caller passes the path, the time or the open connection and
 * decides the order of calls. A failed rename comes back as an error text, a scan cut short as a
 * flag.
 */
#include "platform/storage/SqliteFiles.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>

namespace SqliteFiles {

std::string FileUri(const std::filesystem::path& file, std::string_view query) {
    std::string uri = "file:";
    // Read as unsigned char because isalnum is undefined for negative values and %02X would print
    // a sign-extended int. A '?' in the path becomes %3F, so it cannot start the query early.
    for (unsigned char c : file.string()) {
        const bool plain = std::isalnum(c) != 0 || std::strchr("/-._~", c) != nullptr;
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            uri += escaped;
        }
    }
    return uri.append(1, '?').append(query);
}

bool IsForeignFile(const std::filesystem::path& file) {
    constexpr char SQLITE_HEADER[] = "SQLite format 3";  // with its final NUL: the 16 bytes of the header
    char header[sizeof(SQLITE_HEADER)] = {};
    std::ifstream stream(file, std::ios::binary);
    stream.read(header, sizeof(header));
    const std::streamsize count = stream.gcount();
    // A missing or empty file gives count 0 and is not foreign; 1 to 15 bytes cannot hold the
    // header and are; from 16 on, the bytes decide.
    return count > 0 && (count < std::streamsize(sizeof(header)) ||
                         std::memcmp(header, SQLITE_HEADER, sizeof(header)) != 0);
}

namespace {

std::string UtcStamp(std::chrono::system_clock::time_point now) {
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace

std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::chrono::system_clock::time_point now,
                                               std::string& error) {
    const std::array<std::string, 3> names = {file.string(), file.string() + "-wal", file.string() + "-shm"};
    const std::string stamp = UtcStamp(now);
    std::error_code ec;
    std::string suffix;
    for (int attempt = 1;; ++attempt) {
        suffix.assign(".broken-").append(stamp);
        if (attempt > 1) suffix.append(1, '-').append(std::to_string(attempt));
        bool taken = false;
        for (const std::string& name : names) taken = taken || std::filesystem::exists(name + suffix, ec);
        if (!taken) break;
    }
    for (const std::string& name : names) {
        // The database itself is not checked first, so if it is missing the rename fails and is
        // reported; a missing companion is normal.
        if (name != names[0] && !std::filesystem::exists(name, ec)) continue;
        std::filesystem::rename(name, name + suffix, ec);
        if (ec) {
            error = "cannot move " + name + " aside: " + ec.message();
            return std::nullopt;
        }
    }
    return names[0] + suffix;
}

namespace {

// Rowids in the given order ("ASC" or "DESC") until the end or the first failure; true at the end.
bool ScanRowids(sqlite3* db, std::string_view table, const char* order, std::vector<std::int64_t>& rowids) {
    const std::string sql =
        "SELECT rowid FROM \"" + std::string(table) + "\" NOT INDEXED ORDER BY rowid " + order;
    sqlite3_stmt* scan = nullptr;
    // One variable carries both results: a failed prepare skips the loop and returns false, and a
    // failed step keeps the rowids read so far.
    int stepped = sqlite3_prepare_v2(db, sql.c_str(), -1, &scan, nullptr);
    if (stepped == SQLITE_OK)
        while ((stepped = sqlite3_step(scan)) == SQLITE_ROW) rowids.push_back(sqlite3_column_int64(scan, 0));
    sqlite3_finalize(scan);
    return stepped == SQLITE_DONE;
}

}  // namespace

std::vector<std::int64_t> ReadableRowids(sqlite3* db, std::string_view table, bool& complete) {
    std::vector<std::int64_t> rowids;
    complete = ScanRowids(db, table, "ASC", rowids);
    if (complete) return rowids;
    std::vector<std::int64_t> newest;
    ScanRowids(db, table, "DESC", newest);
    const size_t forward = rowids.size();
    // Walking the descending result backwards keeps the list ascending: 1, 2, 3 from the front and
    // 9, 8, 7, 3 from the end give 1, 2, 3, 7, 8, 9. The bound is the last rowid of the first
    // scan, so no row is listed twice.
    for (auto it = newest.rbegin(); it != newest.rend(); ++it)
        if (forward == 0 || *it > rowids[forward - 1]) rowids.push_back(*it);
    return rowids;
}

}  // namespace SqliteFiles
