/*
 * Exercises a typed key-value store kept in an SQLite file, from plain reads and writes to
 * damaged, locked, read-only and special files. Most file tests prepare a folder, often through a
 * separate SQLite connection, open the store on it, and compare the values, the log lines and the
 * files left behind. Opening can end in use of the file as it is, a fresh file with the old one
 * moved aside, a read-only file with writes held in memory, or a store purely in memory. Inner
 * scopes close a store before its files are examined or reopened. Child processes are used where a
 * kill, a possible hang or simultaneous starts must be real.
 */
#include "platform/storage/KeyValueStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <thread>

#include "platform/engine/Debug.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono;

// The time handed to Open and, below it, the suffix that time gives to files moved aside, in UTC
// to the second. The two must be changed together.
const system_clock::time_point STAMP_TIME = sys_days{year{2026} / 12 / 23} + 14h + 25min + 30s;
const std::string STAMP_SUFFIX = ".broken-20261223T142530Z";

// A connection of our own, as another program (or a hand edit) would have.
class RawDatabase {
public:
    // SQLite creates a missing file when something is first written, so this also serves to build
    // databases with layouts of the test's choosing.
    explicit RawDatabase(const std::filesystem::path& file) { sqlite3_open(file.string().c_str(), &_db); }
    ~RawDatabase() { sqlite3_close(_db); }
    // A copy would close the same connection a second time in its destructor.
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void Exec(const std::string& sql) const {
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
    }
    // Gives the first column of the first row, or an empty string when the statement fails or
    // yields no row.
    std::string Text(const std::string& sql) const {
        sqlite3_stmt* statement = nullptr;
        std::string text;
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to the statement and must be copied before sqlite3_finalize
            // releases it.
            text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
        return text;
    }

private:
    sqlite3* _db = nullptr;
};

TEST(KeyValueStoreTest, EveryKindSurvivesClosingAndReopening) {
    TempDir dir;
    {
        // Neither folder exists yet, so Open has to create the whole path.
        auto store = KeyValueStore::Open(dir.path / "nested" / "data");
        ASSERT_FALSE(store->IsFallback());
        EXPECT_EQ(store->Path(), dir.path / "nested" / "data" / "prefs.sqlite3");
        EXPECT_TRUE(store->SetInt("lowest", INT_MIN));
        EXPECT_TRUE(store->SetInt("highest", INT_MAX));
        EXPECT_TRUE(store->SetFloat("tenth", 0.1f));
        EXPECT_TRUE(store->SetFloat("one", 1.0f));
        EXPECT_TRUE(store->SetString("name", "H\xC3\xB6le \xE2\x80\x94 sink"));
        // A default string_view has a null data pointer. It must be stored as an empty text, not
        // as an SQL NULL; the next line asks the same of an empty key.
        EXPECT_TRUE(store->SetString("empty", std::string_view()));
        EXPECT_TRUE(store->SetInt(std::string_view(), 3));
    }
    auto store = KeyValueStore::Open(dir.path / "nested" / "data");
    // The defaults passed here differ from the stored values, so a failed read cannot pass for a
    // good one.
    EXPECT_EQ(store->GetInt("lowest", 7), INT_MIN);
    EXPECT_EQ(store->GetInt("highest", 7), INT_MAX);
    EXPECT_EQ(store->GetFloat("tenth", 7.0f), 0.1f);
    EXPECT_EQ(store->GetFloat("one", 7.0f), 1.0f);
    EXPECT_EQ(store->GetString("name", "default"), "H\xC3\xB6le \xE2\x80\x94 sink");
    EXPECT_EQ(store->GetString("empty", "default"), "");
    EXPECT_EQ(store->GetInt("", 7), 3);
    EXPECT_EQ(store->GetInt("absent", 7), 7);
    // Write-ahead logging is recorded in the file itself, which is why a separate connection can
    // see it.
    EXPECT_EQ(RawDatabase(store->Path()).Text("PRAGMA journal_mode"), "wal");
}

TEST(KeyValueStoreTest, ReadsOnlyTheKindThatWasStored) {
    auto store = KeyValueStore::InMemory();
    store->SetInt("an int", 3);
    store->SetFloat("a float", 2.5f);
    // Looks like a number but is stored as text, so GetInt must return its default and not convert
    // it.
    store->SetString("a text", "3");
    for (const char* key : {"an int", "a float", "a text"}) {
        const bool isInt = std::string(key) == "an int";
        const bool isFloat = std::string(key) == "a float";
        const bool isText = std::string(key) == "a text";
        EXPECT_EQ(store->GetInt(key, -1), isInt ? 3 : -1) << key;
        EXPECT_EQ(store->GetFloat(key, -1.0f), isFloat ? 2.5f : -1.0f) << key;
        EXPECT_EQ(store->GetString(key, "default"), isText ? "3" : "default") << key;
    }
    // Writing another kind replaces the entry.
    store->SetString("an int", "now text");
    EXPECT_EQ(store->GetInt("an int", -1), -1);
    EXPECT_EQ(store->GetString("an int"), "now text");
    // The old int must be replaced and not kept beside the text: a key has one kind at a time.
    EXPECT_EQ(store->Find("an int")->kind, "text");
}

TEST(KeyValueStoreTest, HasKeyAndDeleteKeyLastAcrossReopening) {
    TempDir dir;
    {
        auto store = KeyValueStore::Open(dir.path);
        EXPECT_FALSE(store->HasKey("gone"));
        store->SetInt("gone", 1);
        store->SetInt("kept", 2);
        EXPECT_TRUE(store->HasKey("gone"));
        EXPECT_TRUE(store->DeleteKey("gone"));
        // The result tells whether an entry was removed, so deleting the same key twice gives true
        // and then false.
        EXPECT_FALSE(store->DeleteKey("gone"));
        EXPECT_FALSE(store->HasKey("gone"));
    }
    auto store = KeyValueStore::Open(dir.path);
    EXPECT_FALSE(store->HasKey("gone"));
    EXPECT_EQ(store->GetInt("gone", -1), -1);
    EXPECT_EQ(store->GetInt("kept", -1), 2);
}

TEST(KeyValueStoreTest, KeysAndTextsWithSqlCharactersAreStoredVerbatim) {
    auto store = KeyValueStore::InMemory();
    // Quotes and a closing parenthesis would break SQL put together from text, % and _ are
    // wildcards in LIKE, and ?1 is the form of a parameter. "Key" and "key" must stay two entries.
    const std::vector<std::string> keys = {
        "'); DROP TABLE prefs; --",
        "\"double\" and 'single'",
        "50% of _all_",
        "Key",
        "key",
        "tab\tand\nline",
        "?1",
    };
    for (const std::string& key : keys) EXPECT_TRUE(store->SetString(key, key + " = '" + key + "'"));
    std::vector<PrefEntry> entries = store->List();
    ASSERT_EQ(entries.size(), keys.size());
    // List is expected in the byte order std::string uses, where "Key" comes before "key" because
    // capitals sort first.
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(entries[i].key, sorted[i]);
        EXPECT_EQ(entries[i].kind, "text");
        EXPECT_EQ(entries[i].value, sorted[i] + " = '" + sorted[i] + "'");
        EXPECT_EQ(store->GetString(sorted[i]), sorted[i] + " = '" + sorted[i] + "'");
    }
}

TEST(KeyValueStoreTest, RowsWhoseValueDoesNotFitTheirKindReadAsDefaultWithAWarning) {
    TempDir dir;
    // Opened and closed at once, only to have the store create its table for the rows inserted
    // next.
    KeyValueStore::Open(dir.path);
    // Each row's kind contradicts its value: a text called int, 5000000000 above INT_MAX
    // (2147483647), a word called float, and an integer called text.
    RawDatabase(dir.path / "prefs.sqlite3")
        .Exec(
            "INSERT INTO prefs VALUES ('as text', 'int', '12'), ('too big', 'int', 5000000000), "
            "('no number', 'float', 'x'), ('a number', 'text', 4)");
    auto store = KeyValueStore::Open(dir.path);
    LogCapture log;
    EXPECT_EQ(store->GetInt("as text", -1), -1);
    EXPECT_EQ(store->GetInt("too big", -1), -1);
    EXPECT_EQ(store->GetFloat("no number", -1.0f), -1.0f);
    EXPECT_EQ(store->GetString("a number", "default"), "default");
    // The quotes are part of the search, so it matches the key as the warning prints it; each bad
    // read is reported once.
    for (const char* key : {"\"as text\"", "\"too big\"", "\"no number\"", "\"a number\""}) {
        EXPECT_EQ(log.Count(key), 1u) << key;
    }
    // The rows themselves are left for the owner to see and mend.
    EXPECT_EQ(store->List().size(), 4u);
}

TEST(KeyValueStoreTest, NotANumberIsRefusedRatherThanStoredAsNothing) {
    auto store = KeyValueStore::InMemory();
    store->SetFloat("volume", 0.5f);
    LogCapture log;
    // SQLite turns a NaN bound to a statement into NULL, so the value would be lost. Refusing it
    // must leave the earlier 0.5 in place.
    EXPECT_FALSE(store->SetFloat("volume", std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(log.Contains("\"volume\""));
    EXPECT_EQ(store->GetFloat("volume"), 0.5f);
}

TEST(KeyValueStoreTest, ConcurrentCallersLoseNothing) {
    auto store = KeyValueStore::InMemory();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while threads run;
        // the store may be shared by reference because all threads are joined before it goes.
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 200; ++i) {
                const std::string key = std::to_string(t) + "/" + std::to_string(i);
                store->SetInt(key, i);
                store->SetInt("shared", i);
                store->GetInt(key);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(store->GetInt(std::to_string(t) + "/" + std::to_string(i), -1), i);
    }
    // Four threads with 200 keys each make 800, and "shared", written by all four, counts once.
    EXPECT_EQ(store->List().size(), 801u);
}

TEST(KeyValueStoreBrokenFileTest, GarbageIsMovedAsideWithItsCompanionsAndAFreshStoreStarts) {
    TempDir dir;
    dir.Write("prefs.sqlite3", "this is no database, just some bytes\n");
    // These are the names SQLite gives its log and index files. Left behind, they would sit beside
    // a fresh database they do not belong to.
    dir.Write("prefs.sqlite3-wal", "stale log");
    dir.Write("prefs.sqlite3-shm", "stale index");
    dir.Write("notes.txt", "mine");
    // A file moved aside earlier in the same second keeps its name.
    dir.Write("prefs.sqlite3" + STAMP_SUFFIX, "earlier");
    // The plain suffix is taken, so the number 2 is added, and all three files get the same suffix
    // so that they can be recognised as a set.
    const std::string suffix = STAMP_SUFFIX + "-2";
    {
        LogCapture log;
        auto store = KeyValueStore::Open(dir.path, STAMP_TIME);
        EXPECT_FALSE(store->IsFallback());
        const std::vector<LogLine> lines = log.Lines();
        // Three files move, yet a single warning is logged, and it names the new place of the
        // database.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_NE(lines[0].text.find((dir.path / ("prefs.sqlite3" + suffix)).string()), std::string::npos)
            << lines[0].text;
        EXPECT_TRUE(store->List().empty());
        EXPECT_TRUE(store->SetInt("fresh", 5));
    }
    EXPECT_EQ(dir.Read("prefs.sqlite3" + suffix), "this is no database, just some bytes\n");
    EXPECT_EQ(dir.Read("prefs.sqlite3-wal" + suffix), "stale log");
    EXPECT_EQ(dir.Read("prefs.sqlite3-shm" + suffix), "stale index");
    EXPECT_EQ(dir.Read("prefs.sqlite3" + STAMP_SUFFIX), "earlier");
    EXPECT_EQ(dir.Read("notes.txt"), "mine");
    EXPECT_EQ(KeyValueStore::Open(dir.path)->GetInt("fresh", -1), 5);
}

TEST(KeyValueStoreBrokenFileTest, UnusableDatabasesAreMovedAsideToo) {
    // The returned function keeps its own copy of the SQL, since it runs long after this call has
    // ended.
    auto withSchema = [](std::string sql) {
        return [sql](const std::filesystem::path& dir) { RawDatabase(dir / "prefs.sqlite3").Exec(sql); };
    };
    // All of these are sound SQLite files whose prefs cannot serve the store. Without a unique key
    // an entry cannot be replaced by its key, and a value column declared TEXT would turn the
    // integer 4 into the text '4'.
    const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>> cases = {
        {"no kind column", withSchema("CREATE TABLE prefs(key TEXT PRIMARY KEY, value)")},
        {"key not unique", withSchema("CREATE TABLE prefs(key TEXT NOT NULL, kind TEXT NOT NULL, value)")},
        {"value turns ints into texts",
         withSchema("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value TEXT)")},
        {"a view", withSchema("CREATE TABLE t(key, kind, value); CREATE VIEW prefs AS SELECT * FROM t")},
    };
    for (const auto& [name, make] : cases) {
        TempDir dir;
        make(dir.path);
        LogCapture log;
        auto store = KeyValueStore::Open(dir.path, STAMP_TIME);
        EXPECT_TRUE(std::filesystem::exists(dir.path / ("prefs.sqlite3" + STAMP_SUFFIX))) << name;
        EXPECT_EQ(log.Count("moved it to"), 1u) << name;
        EXPECT_TRUE(store->List().empty()) << name;
        EXPECT_TRUE(store->SetInt("works", 1)) << name;
        EXPECT_EQ(store->GetInt("works"), 1) << name;
    }
}

// A store of the game's values and 300 more rows, each text 200 characters long, in several pages.
void WriteManyValues(const std::filesystem::path& dir) {
    {
        auto store = KeyValueStore::Open(dir);
        store->SetInt("settings_current level", 4);
        store->SetFloat("volume", 0.1f);
        store->SetString("name", "player");
    }
    // The query counts from 1 to 300, and hex() of 100 zero bytes gives 200 '0' characters. With
    // the three entries above, the table holds 303 rows.
    RawDatabase(dir / "prefs.sqlite3")
        .Exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
            "INSERT INTO prefs SELECT 'row ' || i, 'text', hex(zeroblob(100)) FROM n");
}

// A damaged page makes the file unusable, but what it still holds is carried into the fresh store, with one
// warning saying what was lost; the damaged file is kept aside as it was.
TEST(KeyValueStoreBrokenFileTest, WhatADamagedFileStillHoldsIsCarriedIntoTheFreshStore) {
    struct Case {
        const char* name;
        // The byte offset of the page to overwrite, found in the file or by asking SQLite.
        std::function<std::size_t(const std::filesystem::path&, const std::string& bytes)> page;
        // True when the damage hits only the index, whose keys are also in the table, so that no
        // row is lost.
        bool allKept;
    };
    const std::vector<Case> cases = {
        {"the root page of the keys' index",
         [](const std::filesystem::path& file, const std::string&) {
             // SQLite creates this index by itself for the primary key, and its schema table tells
             // which page it starts on.
             RawDatabase raw(file);
             const int root = std::stoi(
                 raw.Text("SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_prefs_1'"));
             // SQLite numbers pages from 1, so page 3 of a file with 4096-byte pages starts at
             // byte 8192.
             return static_cast<std::size_t>(root - 1) * std::stoul(raw.Text("PRAGMA page_size"));
         },
         true},
        {"the table's page holding row 150",
         [](const std::filesystem::path&, const std::string& bytes) {
             // In a table row the key is followed directly by its kind, so this text finds the row
             // itself; the index holds the key without the kind.
             const std::size_t at = bytes.find("row 150text");
             // Rounds down to the start of the page: byte 50000 becomes 12 * 4096 = 49152. Zero
             // stands for not found and fails the check after the call.
             return at == std::string::npos ? 0 : at / 4096 * 4096;
         },
         false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteManyValues(dir.path);
        const std::filesystem::path file = dir.path / "prefs.sqlite3";
        // Were a log still present, pages in it would take precedence over the main file, and
        // overwriting the main file might damage nothing that is read.
        ASSERT_FALSE(std::filesystem::exists(file.string() + "-wal")) << "the log was folded into the file";
        const std::size_t page = c.page(file, dir.Read("prefs.sqlite3"));
        ASSERT_GT(page, 0u) << c.name;
        {
            // Opening for both reading and writing keeps the existing content; output alone would
            // truncate the file. The scope closes the stream so that the bytes are on file before
            // they are read back.
            std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
            stream.seekp(static_cast<std::streamoff>(page));
            stream << std::string(4096, '\x5a');
        }
        const std::string damaged = dir.Read("prefs.sqlite3");

        LogCapture log;
        auto store = KeyValueStore::Open(dir.path, STAMP_TIME);
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_NE(lines[0].text.find("moved it to " + (dir.path / ("prefs.sqlite3" + STAMP_SUFFIX)).string()),
                  std::string::npos)
            << lines[0].text;
        EXPECT_NE(
            lines[0].text.find(c.allKept ? "carried all 303 values it held into a fresh store: none was lost"
                                         : "could not be read and are lost"),
            std::string::npos)
            << lines[0].text;
        EXPECT_EQ(dir.Read("prefs.sqlite3" + STAMP_SUFFIX), damaged) << "the damaged file is kept as it was";

        EXPECT_FALSE(store->IsFallback());
        EXPECT_EQ(store->GetInt("settings_current level"), 4) << c.name;
        EXPECT_EQ(store->GetFloat("volume"), 0.1f) << c.name;
        EXPECT_EQ(store->GetString("name"), "player") << c.name;
        EXPECT_EQ(store->GetString("row 1"), std::string(200, '0')) << c.name;
        EXPECT_EQ(store->GetString("row 300"), std::string(200, '0')) << c.name << ": beyond the damage too";
        // Row 150 is the one row known to lie on the overwritten table page, so it is missing in
        // exactly that case.
        EXPECT_EQ(store->HasKey("row 150"), c.allKept) << c.name;
        if (c.allKept) {
            EXPECT_EQ(store->List().size(), 303u);
        }
        // Closed first, so that the values checked next come from a reopened file and not from the
        // store that did the rescue.
        store.reset();

        LogCapture reopened;
        EXPECT_EQ(KeyValueStore::Open(dir.path)->GetInt("settings_current level"), 4) << c.name;
        EXPECT_TRUE(reopened.Lines().empty()) << "the fresh store is whole: " << c.name;
    }
}

TEST(KeyValueStoreBrokenFileTest, OurOwnLayoutAndOtherTablesAreKept) {
    TempDir dir;
    // The layout is judged, not who created it: a table of the right shape made by another program
    // is used as it is, and an unrelated table beside it is no reason to move the file.
    RawDatabase(dir.path / "prefs.sqlite3")
        .Exec(
            "CREATE TABLE other(x); CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, "
            "value); INSERT INTO prefs VALUES ('level', 'int', 4)");
    LogCapture log;
    auto store = KeyValueStore::Open(dir.path, STAMP_TIME);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(store->GetInt("level"), 4);
    EXPECT_EQ(dir.FileNames().count("prefs.sqlite3" + STAMP_SUFFIX), 0u);
}

TEST(KeyValueStoreBrokenFileTest, AFileHeldByAnotherProcessIsLeftAlone) {
    TempDir dir;
    // A second connection plays the other process, since SQLite's locks keep connections apart
    // within one process too.
    RawDatabase other(dir.path / "prefs.sqlite3");
    other.Exec(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
        "INSERT INTO prefs VALUES ('level', 'int', 9)");
    // In the default journal mode an exclusive transaction blocks even readers, so the store
    // cannot so much as look at the layout.
    other.Exec("BEGIN EXCLUSIVE");
    const std::set<std::string> before = dir.FileNames();
    {
        LogCapture log;
        auto store = KeyValueStore::Open(dir.path, STAMP_TIME);
        EXPECT_TRUE(store->IsFallback());
        EXPECT_EQ(log.Count("in use"), 1u);
        // Being locked is a passing state and not damage, so nothing may be moved or created.
        EXPECT_EQ(dir.FileNames(), before);
    }
    other.Exec("COMMIT");
    // Once the lock is gone the same file opens normally with its old value, which shows that the
    // fallback did not touch it.
    EXPECT_EQ(KeyValueStore::Open(dir.path)->GetInt("level"), 9);
}

TEST(KeyValueStoreFallbackTest, AnUnusableDataDirectoryGivesAWorkingStoreInMemory) {
    TempDir dir;
    dir.Write("a file", "");
    // An ordinary file where the folder should be, and an empty path: neither can hold a database.
    for (const std::filesystem::path& dataDir : {dir.path / "a file", std::filesystem::path()}) {
        LogCapture log;
        auto store = KeyValueStore::Open(dataDir);
        ASSERT_EQ(log.Lines().size(), 1u) << dataDir;
        // An error and not a warning, unlike a file moved aside, because nothing written in this
        // session will last.
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
        EXPECT_TRUE(store->IsFallback());
        EXPECT_TRUE(store->Path().empty());
        EXPECT_TRUE(store->SetString("still", "works"));
        EXPECT_EQ(store->GetString("still"), "works");
    }
    EXPECT_EQ(dir.Read("a file"), "");
}

// A child process writes and reports each write once it returned; the parent kills it without warning
// and checks that every reported write is in the file.
TEST(KeyValueStoreDurabilityTest, EveryReportedWriteSurvivesAKill) {
    // The number of reports to wait for before the kill, so that it falls in the middle of steady
    // writing.
    constexpr int KILL_AFTER = 40;
    TempDir dir;
    int reports[2];
    ASSERT_EQ(pipe(reports), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(reports[0]);
        auto store = KeyValueStore::Open(dir.path);
        // The limit only keeps the child from running for ever; it is expected to be killed long
        // before.
        for (int i = 1; i <= 1000000; ++i) {
            // The counter is written before the entry and the report comes last, so a kill in
            // between can leave the counter one ahead of the last report.
            if (!store->SetInt("counter", i) ||
                !store->SetString("entry " + std::to_string(i), std::to_string(i))) {
                // _exit ends the child at once, without running the test framework's remaining
                // work or the destructors copied from the parent.
                _exit(1);
            }
            // A write this small to a pipe is not split, so the parent reads whole numbers.
            if (write(reports[1], &i, sizeof(i)) != sizeof(i)) _exit(1);
        }
        _exit(0);
    }
    // The parent must drop its own write end, or the loop that drains the pipe after the kill
    // would never see its end and would wait for ever.
    close(reports[1]);
    int last = 0;
    int report = 0;
    while (last < KILL_AFTER && read(reports[0], &report, sizeof(report)) == sizeof(report)) last = report;
    kill(child, SIGKILL);
    // Reports already in the pipe were sent after their write returned: they count too.
    while (read(reports[0], &report, sizeof(report)) == sizeof(report)) last = report;
    close(reports[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Had the child ended on its own, because a write failed or its loop ran out, the checks below
    // would say nothing about a kill.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer stopped by itself";
    ASSERT_GE(last, KILL_AFTER);

    auto store = KeyValueStore::Open(dir.path);
    // If the last report was 57, both 57 and 58 are right, and entries 1 to 57 must all be
    // present.
    const int counter = store->GetInt("counter", -1);
    // The write after the last report may or may not have landed.
    EXPECT_TRUE(counter == last || counter == last + 1) << counter << " after report " << last;
    for (int i = 1; i <= last; ++i)
        ASSERT_EQ(store->GetString("entry " + std::to_string(i)), std::to_string(i));
}


// Root may write any file, so the read-only cases hand Open a write check that says no, as access(2) does
// for a player's read-only file or another user's. What follows is real: SQLite opens the file read-only.
bool NeverWritable(const std::filesystem::path&) {
    return false;
}

// Reads in binary so that comparisons are exact to the byte. A file that cannot be opened reads as
// empty.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(KeyValueStoreReadOnlyTest, AFileThatCanOnlyBeReadIsUsedAndLeftAsItWas) {
    TempDir dir;
    // The store is a temporary and closes at the end of this statement, so the bytes and names
    // taken next describe a file at rest.
    KeyValueStore::Open(dir.path)->SetInt("settings_level", 7);
    const std::string before = Bytes(dir.path / "prefs.sqlite3");
    const std::set<std::string> names = dir.FileNames();
    {
        LogCapture log;
        auto store = KeyValueStore::Open(dir.path, STAMP_TIME, &NeverWritable);
        EXPECT_FALSE(store->IsFallback());
        EXPECT_TRUE(store->IsReadOnly());
        EXPECT_EQ(store->Path(), dir.path / "prefs.sqlite3");
        EXPECT_EQ(store->GetInt("settings_level"), 7);
        EXPECT_TRUE(store->SetInt("settings_level", 8)) << "this session's writes are kept in memory";
        EXPECT_TRUE(store->SetString("new", "x"));
        // Within the session a read must see the value written in memory before the 7 that is
        // still in the file.
        EXPECT_EQ(store->GetInt("settings_level"), 8);
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_NE(lines[0].text.find("can only be read"), std::string::npos) << lines[0].text;
    }
    EXPECT_EQ(Bytes(dir.path / "prefs.sqlite3"), before);
    // No log, index or moved-aside file may appear either, even though the session wrote two
    // values.
    EXPECT_EQ(dir.FileNames(), names);
    // Opened without the refusing check, to show that the session's writes ended with it.
    auto again = KeyValueStore::Open(dir.path);
    EXPECT_EQ(again->GetInt("settings_level"), 7);
    EXPECT_FALSE(again->HasKey("new"));
}

// Only a file that is no usable store is moved aside; that holds when it can only be read too.
TEST(KeyValueStoreReadOnlyTest, AnUnreadableDatabaseIsStillMovedAside) {
    TempDir dir;
    dir.Write("prefs.sqlite3", "no database at all");
    auto store = KeyValueStore::Open(dir.path, STAMP_TIME, &NeverWritable);
    // The fresh store does not count as read-only, although NeverWritable says no to every path.
    EXPECT_FALSE(store->IsReadOnly());
    EXPECT_EQ(dir.Read("prefs.sqlite3" + STAMP_SUFFIX), "no database at all");
}

// Looking at the store (prefs get, prefs list) changes nothing: no folder or file appears, a broken file
// stays where it is, and a database in another journal mode is not converted.
TEST(KeyValueStoreReadOnlyTest, OpeningForReadingChangesNothing) {
    TempDir dir;
    {
        auto missing = KeyValueStore::OpenForReading(dir.path / "new");
        // A missing folder is an ordinary empty store for a reader, not a failure, and asking must
        // not create it.
        EXPECT_FALSE(missing->IsFallback());
        EXPECT_TRUE(missing->List().empty());
        EXPECT_FALSE(std::filesystem::exists(dir.path / "new"));
    }
    dir.Write("prefs.sqlite3", "no database at all");
    {
        LogCapture log;
        // Where Open would move this file aside, a reader reports it and falls back to memory.
        EXPECT_TRUE(KeyValueStore::OpenForReading(dir.path)->IsFallback());
        EXPECT_EQ(log.Count("cannot read"), 1u);
    }
    EXPECT_EQ(dir.Read("prefs.sqlite3"), "no database at all");
    EXPECT_EQ(dir.FileNames(), (std::set<std::string>{"prefs.sqlite3"}));

    // The broken file has to go first, as SQLite would refuse to create a table in it.
    std::filesystem::remove(dir.path / "prefs.sqlite3");
    RawDatabase(dir.path / "prefs.sqlite3")
        .Exec(
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
            "INSERT INTO prefs VALUES ('level', 'int', 3)");
    const std::string before = Bytes(dir.path / "prefs.sqlite3");
    {
        auto store = KeyValueStore::OpenForReading(dir.path);
        EXPECT_TRUE(store->IsReadOnly());
        EXPECT_EQ(store->GetInt("level"), 3);
    }
    EXPECT_EQ(Bytes(dir.path / "prefs.sqlite3"), before);
    // "delete" is SQLite's default journal mode, which this file was created with. Open switches
    // to "wal", a change that is written to the file and would show up here.
    EXPECT_EQ(RawDatabase(dir.path / "prefs.sqlite3").Text("PRAGMA journal_mode"), "delete");
}

// A FIFO in the store's place would block the first read for ever; other special files are no store
// either. None is opened, moved or waited on.
TEST(KeyValueStoreSpecialFilesTest, APathThatIsNoRegularFileNeverBlocks) {
    TempDir dir;
    // A FIFO with no writer: opening it for reading would normally wait until one appears.
    ASSERT_EQ(mkfifo((dir.path / "prefs.sqlite3").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.path / "folder");
    std::filesystem::create_directory(dir.path / "folder" / "prefs.sqlite3");
    // The opens run in a child so that a hang stops only that process, which the parent can then
    // kill.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The exit code is 0 only if all three opens fall back: Open and OpenForReading on the
        // FIFO, and Open on a folder that bears the database's name.
        const bool fell = KeyValueStore::Open(dir.path)->IsFallback() &&
                          KeyValueStore::OpenForReading(dir.path)->IsFallback() &&
                          KeyValueStore::Open(dir.path / "folder")->IsFallback();
        _exit(fell ? 0 : 1);
    }
    int status = 0;
    // waitpid returns 0 while the child is still running, so this waits at most 100 times 50 ms,
    // about five seconds.
    for (int waited = 0; waited < 100 && waitpid(child, &status, WNOHANG) == 0; ++waited)
        std::this_thread::sleep_for(50ms);
    // If the loop has already collected the child, this call returns -1 and leaves status as it
    // was. A 0 means the child is still stuck; it must be killed and collected before the test
    // fails.
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "opening the store blocked";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The FIFO and the folder must still be what they were, neither replaced by a database nor
    // moved aside.
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path / "prefs.sqlite3"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path / "folder" / "prefs.sqlite3"));
}

// A later version may add columns to the table: its values are read, and its rows keep what they hold.
TEST(KeyValueStoreLaterVersionTest, ExtraColumnsAreReadAndKept) {
    TempDir dir;
    RawDatabase(dir.path / "prefs.sqlite3")
        .Exec(
            "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value, changed TEXT);"
            "INSERT INTO prefs VALUES ('level', 'int', 4, 'yesterday')");
    {
        LogCapture log;
        auto store = KeyValueStore::Open(dir.path, STAMP_TIME);
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(store->GetInt("level"), 4);
        // The write has to update the row in place; replacing the whole row would reset the column
        // this store does not know.
        EXPECT_TRUE(store->SetInt("level", 5));
        EXPECT_TRUE(store->SetString("other", "x"));
    }
    EXPECT_EQ(dir.FileNames().count("prefs.sqlite3" + STAMP_SUFFIX), 0u);
    RawDatabase raw(dir.path / "prefs.sqlite3");
    // Joining with NULL gives NULL in SQL, so this text can only appear if the value is the new 5
    // and the extra column kept its content.
    EXPECT_EQ(raw.Text("SELECT value || ' ' || changed FROM prefs WHERE key = 'level'"), "5 yesterday");
}

// Copies of the game started together on a new data folder: every one gets the file, none runs from
// memory, and every write is there afterwards.
TEST(KeyValueStoreConcurrencyTest, CopiesStartingTogetherOnANewFolderAllKeepTheirWrites) {
    constexpr int COPIES = 16;
    for (int round = 0; round < 10; ++round) {
        // A new folder for each round, because the copies can only collide over creating the
        // folder, the file and the table while none of them exists.
        TempDir dir;
        std::vector<pid_t> children;
        for (int copy = 0; copy < COPIES; ++copy) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                auto store = KeyValueStore::Open(dir.path / "data");
                // The child leaves through _exit with the store still open, so its write must have
                // reached the file without an orderly close.
                const bool kept = !store->IsFallback() && store->SetInt("copy " + std::to_string(copy), copy);
                _exit(kept ? 0 : 1);
            }
            children.push_back(child);
        }
        // Waiting starts only after all copies have been forked, which lets them run at the same
        // time.
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
        // Each copy writes a key of its own, from "copy 0" to "copy 15", so a lost write shows as
        // fewer than 16 entries.
        EXPECT_EQ(KeyValueStore::Open(dir.path / "data")->List().size(), static_cast<size_t>(COPIES));
    }
}

}  // namespace
