#pragma once
// The persistent key-value store: 32-bit integers, floats and texts by key, kept in one SQLite table
// prefs(key, kind, value). Every write is its own transaction, committed before the call returns.
//
// A value is read only as the kind it was stored with: reading an int key with GetFloat (or any other
// mismatch) gives the default, and a Set of another kind replaces the entry, kind and all.
//
// Main-thread oriented, but every call takes the store's lock, so other threads may use it too.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

enum class PrefKind { Int, Float, Text };
// The texts of the kind column: "int", "float", "text".
std::string_view ToString(PrefKind kind);
std::optional<PrefKind> ParsePrefKind(std::string_view text);

// One row as the prefs command shows it; kind is the stored text, value its text form.
struct PrefEntry {
    std::string key;
    std::string kind;
    std::string value;
};

// $XDG_DATA_HOME/sinkhole when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/sinkhole;
// empty, with an error logged, when neither is usable.
std::filesystem::path DefaultDataDir();

class KeyValueStore {
public:
    static constexpr std::string_view FILE_NAME = "prefs.sqlite3";

    // Whether this process may write a path (access(2)). Open takes it as a parameter because root may
    // write anything, so tests hand it a stand-in to reach the read-only paths.
    using WriteCheck = bool (*)(const std::filesystem::path&);
    static bool MayWrite(const std::filesystem::path& path);

    // Opens <dataDir>/prefs.sqlite3, creating the directory and the file as needed.
    // - A file this process may read but not write (or in a folder it may not write) is read, its values
    //   copied into memory, and left untouched: this session's writes are kept until it ends, with one
    //   warning. IsReadOnly() then tells.
    // - A file that is not a usable store is moved aside as prefs.sqlite3.broken-<UTC stamp of now> (its
    //   -wal and -shm with the same suffix) and a fresh one is started, holding the values the moved file
    //   could still be read for (a damaged index loses none), with one warning saying what was lost.
    // - When no file can be used (in use by another process, not a regular file, cannot be opened or
    //   created) the store lives in memory, so the game still runs; IsFallback() then tells.
    // Never returns null.
    static std::unique_ptr<KeyValueStore> Open(
        const std::filesystem::path& dataDir,
        std::chrono::system_clock::time_point now = std::chrono::system_clock::now(),
        WriteCheck mayWrite = &MayWrite);
    // Reads <dataDir>/prefs.sqlite3 without changing anything: no folder or file is created, converted or
    // moved aside. A missing file gives an empty store; a file that cannot be read gives the fallback.
    // The result is read-only: writes stay in memory.
    static std::unique_ptr<KeyValueStore> OpenForReading(const std::filesystem::path& dataDir);
    static std::unique_ptr<KeyValueStore> InMemory();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    // Each returns false, after logging why, when the value could not be stored.
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    bool HasKey(std::string_view key) const;
    // True when the key was there and is now gone.
    bool DeleteKey(std::string_view key);
    std::optional<PrefEntry> Find(std::string_view key) const;
    // Every entry, sorted by key.
    std::vector<PrefEntry> List() const;

    // Counts the stores this process made and the writes and deletes they were asked for. A reader polling a
    // value every frame may keep its answer while the count stands still (another process's writes aside).
    static std::uint64_t ChangeCount();

    // The file behind the store; empty when it lives in memory.
    const std::filesystem::path& Path() const { return _path; }
    // True when Open could not use its file: nothing written here outlives the process.
    bool IsFallback() const { return _fallback; }
    // True when the file is read but never written: nothing written here outlives the process either.
    bool IsReadOnly() const { return _readOnly; }

private:
    struct Connected;
    KeyValueStore(sqlite3* db, std::filesystem::path path);
    static Connected ConnectOnce(const std::filesystem::path& file);
    // ConnectOnce, tried again for a moment when the file is busy.
    static Connected Connect(const std::filesystem::path& file);
    static Connected ConnectReadOnly(const std::filesystem::path& file);
    static std::unique_ptr<KeyValueStore> Fallback();
    bool Prepare();
    // Steps _select for key; true when it stands on the key's row. The caller resets _select.
    bool SelectRow(std::string_view key) const;
    // As SelectRow, and true only when the row holds a value of kind in the given SQLite storage type.
    bool SelectValue(std::string_view key, PrefKind kind, int storageType) const;
    // Writes key with kind and the value already bound at parameter 3 of _upsert.
    bool Upsert(std::string_view key, PrefKind kind);

    mutable std::mutex _mutex;
    sqlite3* _db = nullptr;
    sqlite3_stmt* _select = nullptr;
    sqlite3_stmt* _upsert = nullptr;
    sqlite3_stmt* _delete = nullptr;
    sqlite3_stmt* _list = nullptr;
    std::filesystem::path _path;
    bool _fallback = false;
    bool _readOnly = false;
};
