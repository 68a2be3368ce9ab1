#pragma once
// What the game's SQLite files in the data directory (the prefs store, the analytics outbox) share: how a
// damaged one is recognised and moved aside without losing an earlier copy.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace SqliteFiles
