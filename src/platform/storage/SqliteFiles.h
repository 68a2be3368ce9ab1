#pragma once
// What the game's SQLite files in the data directory (the prefs store, the analytics outbox) share: how a
// damaged one is recognised, what it still holds is found, and it is moved aside without losing an earlier
// copy.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace SqliteFiles {

// A file: URI that SQLite reads as exactly this path, with the given query (e.g. "mode=ro").
std::string FileUri(const std::filesystem::path& file, std::string_view query);

// True for a file with something in it that is not SQLite's header. Opening such a file would let SQLite
// discard the -wal and -shm beside it, so it is moved aside unopened. An empty file is a valid new database.
bool IsForeignFile(const std::filesystem::path& file);

// Renames file and its -wal and -shm companions with one ".broken-<UTC stamp of now>" suffix (then -2, -3
// ...) that none of the three has yet, so an earlier copy is never replaced; returns the file's new name.
// A companion left behind would be replayed into a fresh file, so failing to move any of them fails the
// whole move, with `error` saying why.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file,
                                               std::chrono::system_clock::time_point now, std::string& error);

// The rowids of the rows of one of our tables that can still be read from a damaged file: in order until
// the damage stops a scan, then those beyond it, scanned from the newest end. The table itself is scanned,
// never an index, which may be the damaged part. `complete` tells whether the scans met no damage; a row
// can still fail to be read whole when its own page is hit.
std::vector<std::int64_t> ReadableRowids(sqlite3* db, std::string_view table, bool& complete);

}  // namespace SqliteFiles
