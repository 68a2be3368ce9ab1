/*
 * Runs an analytics client against a local HTTP server and real files: logged events go into an
 * SQLite outbox on disk and from there to a collector, while remote settings are fetched, held
 * back and then activated. Most tests build the client through one fixture, script the server's
 * answers, and then look at the requests received, the rows left on disk and the captured log. A
 * worker thread does the uploading, so the tests wait for a request, an idle worker, a log line or
 * a callback before they check. Some open the outbox directly to prepare old, damaged, full or
 * locked files. The two tests that fork stand outside the fixture, because its server already runs
 * a thread.
 */
#include "platform/sdk/analytics/AnalyticsClient.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>

#include "platform/device/Device.h"
#include "platform/device/Http.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/sdk/analytics/EventOutbox.h"
#include "platform/sdk/analytics/EventsCommand.h"
#include "support/TempDir.h"
#include "support/http/TestHttpServer.h"

namespace {

using namespace std::chrono_literals;
using Reply = TestHttpServer::Reply;
using Json = nlohmann::json;

// The outbox's table as earlier versions of the game made it, before each event had an identifier.
constexpr const char* EARLIER_EVENTS_TABLE =
    "CREATE TABLE events(id INTEGER PRIMARY KEY AUTOINCREMENT, time_unix_nano INTEGER NOT NULL, "
    "name TEXT NOT NULL, attributes TEXT NOT NULL);";

// Waits for a callback that runs on another thread.
template <class T>
class Arrival {
public:
    // The returned function captures `this`, so the Arrival must still exist when the call comes.
    // It can be called once: a second set_value on the same promise throws std::future_error.
    std::function<void(T)> Callback() {
        return [this](T value) {
            // Stored before the promise is fulfilled. Fulfilling it synchronises with the waiting
            // Get, so Thread() can be read after Get without a lock.
            _thread = std::this_thread::get_id();
            _promise.set_value(std::move(value));
        };
    }
    // Blocks until the value arrives. The 10 s limit turns a lost callback into a failed test
    // instead of a hang. Call it once, since taking the value leaves the future invalid.
    T Get() {
        if (_future.wait_for(10s) != std::future_status::ready) throw std::runtime_error("never arrived");
        return _future.get();
    }
    // Meaningful after Get has returned; before that it may still be the default id, which belongs
    // to no thread.
    std::thread::id Thread() const { return _thread; }

private:
    std::promise<T> _promise;
    // Must stay below _promise: members are initialised in order of declaration, and get_future
    // needs a promise that is already constructed.
    std::future<T> _future = _promise.get_future();
    std::thread::id _thread;
};

// GoogleTest makes a new fixture object for each test, so folder, server and HTTP client start
// fresh. A client held in a test's body is destroyed before these members, which matters because
// it keeps a pointer to `http`.
class AnalyticsClientTest : public ::testing::Test {
protected:
    // Builds a client from the fixture's current state. `data` is read at the time of the call, so
    // a test that wants another outbox changes `data` first. Both addresses default to empty: such
    // a client keeps its events on disk, and its fetches fail as Invalid.
    std::unique_ptr<AnalyticsClient> Client(std::string collector = {}, std::string config = {}) {
        AnalyticsClient::Setup setup;
        setup.dataDir = data;
        setup.collectorUrl = std::move(collector);
        setup.remoteConfigUrl = std::move(config);
        setup.appIdentifier = "com.example.holes";
        setup.version = "1.2.3";
        setup.http = &http;
        // Makes the first retry after a plain failure come in about 20 ms instead of the shipped
        // second, so tests can wait for real retries.
        setup.retryBaseSeconds = 0.02;
        return std::make_unique<AnalyticsClient>(setup);
    }

    // Counts through a second connection of its own, so it works both while a client is running
    // and after it has shut down. An outbox that cannot be opened gives -1, which no test can
    // mistake for an empty one.
    std::int64_t StoredEvents() {
        std::string error;
        auto outbox = EventOutbox::Open(data, error);
        return outbox != nullptr ? outbox->Count() : -1;
    }

    // Turns the asynchronous fetch into a blocking one. The default cache time of zero makes the
    // client ask the server even straight after an earlier fetch.
    TaskState Fetch(AnalyticsClient& client, std::chrono::seconds cache = 0s) {
        Arrival<TaskState> done;
        client.FetchAsync(cache, done.Callback());
        return done.Get();
    }

    TempDir dir;
    // Initialised from `dir`, so it must stay declared below it. Tests that loop over cases point
    // it at a new folder for each round.
    std::filesystem::path data = dir.path / "data";  // the client's data folder
    TestHttpServer server;
    HttpClient http;
};

TEST_F(AnalyticsClientTest, TheDependencyCheckCompletesOnTheWorkerThread) {
    auto client = Client();
    Arrival<std::optional<DependencyStatus>> check;
    client->CheckAndFixDependenciesAsync(check.Callback());
    // The callback carries an optional, so this comparison also fails if the check could not run
    // and delivered no status.
    EXPECT_EQ(check.Get(), DependencyStatus::Available);
    EXPECT_NE(check.Thread(), std::this_thread::get_id());
}

TEST_F(AnalyticsClientTest, AnUnusableDataDirectoryIsNotAvailable) {
    // A regular file already has the folder's name, so the client cannot make or use a folder
    // there.
    dir.Write("data", "a file where the data directory should be");
    auto client = Client();
    Arrival<std::optional<DependencyStatus>> check;
    client->CheckAndFixDependenciesAsync(check.Callback());
    EXPECT_EQ(check.Get(), DependencyStatus::UnavailablePermission);

    // This Setup names no data folder, which is reported apart from a folder that exists in name
    // but cannot be used.
    AnalyticsClient nowhere(AnalyticsClient::Setup{});
    Arrival<std::optional<DependencyStatus>> missing;
    nowhere.CheckAndFixDependenciesAsync(missing.Callback());
    EXPECT_EQ(missing.Get(), DependencyStatus::UnavailableMissing);
    EXPECT_EQ(ToString(DependencyStatus::UnavailableMissing), "UnavailableMissing");
}

TEST_F(AnalyticsClientTest, EventsAreUploadedAsOpenTelemetryLogRecordsAndThenRemoved) {
    server.Answer("/otel/v1/logs", Reply::Text(200, R"({"partialSuccess":{}})"));
    // The base address ends in a slash, and the request must still arrive at /otel/v1/logs without
    // a doubled one. Other tests pass an address without the slash and expect /v1/logs.
    auto client = Client(server.Url("/otel/"));
    // LogEvent returns an error text, so an empty string means the event was accepted.
    EXPECT_EQ(client->LogEvent("level_complete", {{std::string(AnalyticsParameter::ITEM_ID), std::int64_t{0}},
                                                  {"game_id", std::string("com.example.holes")},
                                                  {"level", std::string("3")}}),
              "");
    // Waiting here keeps the two events in separate requests. Logged back to back they could share
    // one batch, and the check for a single record in the first request would fail.
    ASSERT_TRUE(server.WaitForRequests(1));
    client->LogEvent("rate_dialog_show", {});
    ASSERT_TRUE(server.WaitForRequests(2));

    auto received = server.ReceivedRequests();
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].Header("Content-Type"), "application/json");
    Json body = Json::parse(received[0].body);
    const Json& resource = body["resourceLogs"][0]["resource"]["attributes"];
    EXPECT_EQ(resource[0], Json::parse(R"({"key":"service.name","value":{"stringValue":"sinkhole"}})"));
    // Checked by position, so the order of the resource attributes is part of what this test
    // fixes: service name first, app identifier third.
    EXPECT_EQ(resource[2]["value"]["stringValue"], "com.example.holes");
    const Json& records = body["resourceLogs"][0]["scopeLogs"][0]["logRecords"];
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["body"]["stringValue"], "level_complete");
    // OTLP's JSON form writes 64-bit integers as strings, because many JSON readers lose precision
    // above 2^53. The same rule explains "0" as the intValue of item_id below.
    EXPECT_TRUE(records[0]["timeUnixNano"].is_string());
    Json attributes = records[0]["attributes"];
    // Three parameters from the call, plus event.name in front and log.record.uid at the end, make
    // five.
    ASSERT_EQ(attributes.size(), 5u);
    EXPECT_EQ(attributes.back()["key"], "log.record.uid");
    EXPECT_TRUE(IsUuidText(attributes.back()["value"]["stringValue"].get<std::string>())) << attributes;
    // The identifier differs from run to run, so it is checked for its form and then removed; what
    // remains can be compared exactly.
    attributes.erase(attributes.size() - 1);
    EXPECT_EQ(attributes, Json::parse(R"([
        {"key":"event.name","value":{"stringValue":"level_complete"}},
        {"key":"item_id","value":{"intValue":"0"}},
        {"key":"game_id","value":{"stringValue":"com.example.holes"}},
        {"key":"level","value":{"stringValue":"3"}}])"));

    // The server counts a request before the client has handled the answer. The deadline gives the
    // worker up to 2 s to finish and delete the rows before they are counted.
    client->Shutdown(std::chrono::steady_clock::now() + 2s);
    EXPECT_EQ(StoredEvents(), 0);
}

TEST_F(AnalyticsClientTest, FailedUploadsKeepTheEventsAndTryAgainLater) {
    server.AnswerInTurn(
        "/v1/logs", {Reply::Text(503).WithHeader("Retry-After", "1"), Reply::Text(500), Reply::Text(200)});
    auto client = Client(server.Url(""));
    client->LogEvent("rate_dialog_yes_press", {});
    ASSERT_TRUE(server.WaitForRequests(1));
    // Idle does not mean sent: this returns while a retry is still pending, so the refused event
    // can be found on disk.
    client->WaitUntilIdle();
    EXPECT_EQ(StoredEvents(), 1) << "kept while the collector refuses";
    // With a retry base of 20 ms, the client's own delay would have brought a second request well
    // within these 500 ms. Silence shows that the server's one second took precedence.
    EXPECT_FALSE(server.WaitForRequests(2, 500ms)) << "Retry-After is honoured";
    // The second try, after about a second, gets the 500, and the third gets the 200 after the
    // client's own short delay.
    ASSERT_TRUE(server.WaitForRequests(3));
    auto received = server.ReceivedRequests();
    // Equal bodies show that time and identifier belong to the stored event and are not made anew
    // for each attempt.
    EXPECT_EQ(received[0].body, received[2].body) << "the same batch again";
    client->Shutdown(std::chrono::steady_clock::now() + 2s);
    EXPECT_EQ(StoredEvents(), 0);
}

TEST_F(AnalyticsClientTest, ACollectorThatTakesABatchWithAHugeAnswerIsNotSentItAgain) {
    // 64u << 20 is 67,108,864, so with one byte more the body is just over 64 MiB.
    Reply huge = Reply::Text(200, std::string((64u << 20) + 1, ' '));
    huge.contentType = "application/octet-stream";  // sent as it is: compressing it would take seconds
    server.Answer("/v1/logs", huge);
    auto client = Client(server.Url(""));
    client->LogEvent("level_complete", {});
    ASSERT_TRUE(server.WaitForRequests(1));
    // The request has arrived, but its long answer may still be on the way, so the outbox is
    // polled until it is empty or 5 s have passed.
    for (auto until = std::chrono::steady_clock::now() + 5s;
         StoredEvents() != 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(StoredEvents(), 0) << "the 200 decides, whatever comes after it";
    client->Shutdown(std::chrono::steady_clock::now() + 2s);
    // Counted after the shutdown, when the worker can send nothing more; a second request would
    // mean the accepted batch had gone out again.
    EXPECT_EQ(server.ReceivedCount(), 1u);
}

TEST_F(AnalyticsClientTest, ABatchTheCollectorRefusesAsMalformedIsDroppedNotRetriedForEver) {
    server.AnswerInTurn("/v1/logs", {Reply::Text(400), Reply::Text(200)});
    auto client = Client(server.Url(""));
    client->LogEvent("rate_dialog_no_press", {});
    ASSERT_TRUE(server.WaitForRequests(1));
    // The answer reaches the worker a moment after the server saw the request.
    for (auto until = std::chrono::steady_clock::now() + 2s;
         StoredEvents() != 0 && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(StoredEvents(), 0) << "a batch the collector will never take must not block the outbox";
    client->LogEvent("rate_dialog_later_press", {});
    ASSERT_TRUE(server.WaitForRequests(2));
    // The second request must hold the new event without the refused one, which shows the refused
    // batch left the outbox rather than being joined to the next.
    const std::string later = server.ReceivedRequests()[1].body;
    EXPECT_NE(later.find("rate_dialog_later_press"), std::string::npos);
    EXPECT_EQ(later.find("rate_dialog_no_press"), std::string::npos);
}

// Waits, at most 5 s, for the client's worker to write a line containing `text`.
bool WaitForLine(const LogCapture& log, const std::string& text) {
    // Gives up by returning false rather than failing, so the caller's own assertion reports the
    // problem in its context.
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;
         std::this_thread::sleep_for(5ms))
        if (log.Contains(text)) return true;
    return false;
}

// Only an answer that says the batch itself is bad drops it; a collector misconfigured for a while (no
// such path, no access) loses nothing.
TEST_F(AnalyticsClientTest, OnlyABatchRefusedAsMalformedIsDropped) {
    for (const int status : {400, 401, 403, 404, 405, 408, 500}) {
        SCOPED_TRACE(status);
        // Each status gets its own folder. The rounds that keep their event would otherwise hand
        // it to the next round and spoil its count.
        data = dir.path / std::to_string(status);
        LogCapture log;
        server.Answer("/v1/logs", Reply::Text(status));
        auto client = Client(server.Url(""));
        client->LogEvent("level_complete", {});
        // The prefix is common to the messages for all these statuses. Once it is logged, the
        // client has reacted to the answer and can be stopped.
        ASSERT_TRUE(WaitForLine(log, "[Analytics]: the collector "));
        // A deadline of now leaves no time for further tries; what matters is what the first
        // answer did to the outbox.
        client->Shutdown(std::chrono::steady_clock::now());
        EXPECT_EQ(StoredEvents(), status == 400 ? 0 : 1);
    }
}

// The retry delay doubles from its base with each failure and stops at its cap. Answers asking to come
// back at once (503 with Retry-After: 0) count as failures without a wait; the next plain failure tells
// the delay it chose.
TEST_F(AnalyticsClientTest, TheRetryDelayDoublesFromItsBaseUpToItsCap) {
    struct Case {
        int failuresBefore;
        const char* delay;
    };
    // The delay is 1 s doubled once per earlier failure: 0 gives 1 s, 1 gives 2 s, 3 gives 8 s and
    // 6 gives 64 s. With 7 it would be 128 s, which the cap brings back to 64 s.
    for (const Case c : {Case{0, "1 s"}, Case{1, "2 s"}, Case{3, "8 s"}, Case{6, "64 s"}, Case{7, "64 s"}}) {
        SCOPED_TRACE(c.failuresBefore);
        data = dir.path / std::to_string(c.failuresBefore);
        LogCapture log;
        // For failuresBefore = 3 the server answers 503 three times, each followed by an immediate
        // retry, and then 500. That fourth failure has to announce 8 s.
        std::vector<Reply> replies(c.failuresBefore, Reply::Text(503).WithHeader("Retry-After", "0"));
        replies.push_back(Reply::Text(500));
        server.AnswerInTurn("/v1/logs", replies);
        // The shipped base of 1 s and cap of 64 s.
        AnalyticsClient::Setup setup;
        // Filled in by hand because the fixture's Client() would set the retry base to 20 ms.
        setup.dataDir = data;
        setup.collectorUrl = server.Url("");
        setup.http = &http;
        AnalyticsClient client(setup);
        client.LogEvent("level_complete", {});
        // Reads the delay from the log line instead of sitting it out, so even the 64 s cases
        // finish quickly.
        EXPECT_TRUE(WaitForLine(log, "(HTTP 500); next try in " + std::string(c.delay)))
            << (log.Lines().empty() ? "" : log.Lines().back().text);
        client.Shutdown(std::chrono::steady_clock::now());
    }
}

TEST_F(AnalyticsClientTest, WithoutACollectorEventsStayAndTheToolListsThem) {
    auto client = Client();
    client->LogEvent("level_complete", {{"level", std::string("7")}, {"score", std::int64_t{-12}}});
    client->LogEvent("ask_opinion_dialog_No_press", {});
    client->WaitUntilIdle();
    std::ostringstream out, err;
    // The command reads the outbox while the client still has it open. Exit code 0 means
    // everything could be listed.
    ASSERT_EQ(RunEventsCommand(dir.path / "data", std::vector<std::string>{"list"}, out, err), 0)
        << err.str();
    std::string listing = out.str();
    EXPECT_NE(listing.find("\tlevel_complete\tlevel=7, score=-12\n"), std::string::npos) << listing;
    // An event without parameters keeps the tab before its empty last column, so each line has the
    // same number of columns.
    EXPECT_NE(listing.find("\task_opinion_dialog_No_press\t\n"), std::string::npos) << listing;
    EXPECT_LT(listing.find("level_complete"), listing.find("ask_opinion")) << "oldest first";
    // A subcommand the tool does not know gives 2, apart from the 1 it returns for an outbox it
    // can read only in part.
    EXPECT_EQ(RunEventsCommand(dir.path / "data", std::vector<std::string>{"show"}, out, err), 2);
}

// The child forks before this process has any other thread, so the test also runs under ThreadSanitizer.
TEST(AnalyticsCrashTest, EventsLoggedBeforeACrashAreUploadedByTheNextRun) {
    TempDir dir;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        HttpClient childHttp;
        AnalyticsClient::Setup setup;
        setup.dataDir = dir.path / "data";
        setup.http = &childHttp;
        AnalyticsClient crashing(setup);
        crashing.LogEvent("level_complete", {{"level", std::string("9")}});
        // LogEvent hands the event over to the worker; waiting makes sure it has been written
        // before the process dies.
        crashing.WaitUntilIdle();
        // SIGKILL cannot be caught, so neither Shutdown nor any destructor runs. That also keeps
        // the child from running on into the rest of the test and from deleting the temporary
        // folder its parent still needs.
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Makes sure the child died by a signal; a normal exit would mean the crash was not put to the
    // test.
    ASSERT_TRUE(WIFSIGNALED(status));

    TestHttpServer server;
    server.Answer("/v1/logs", Reply::Text(200));
    HttpClient http;
    AnalyticsClient::Setup setup;
    setup.dataDir = dir.path / "data";
    setup.collectorUrl = server.Url("/");
    setup.http = &http;
    AnalyticsClient client(setup);
    // This run logs nothing itself, so a request can come only from what the killed process left
    // in the outbox.
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_NE(server.ReceivedRequests()[0].body.find(R"("stringValue":"9")"), std::string::npos);
    client.Shutdown(std::chrono::steady_clock::now() + 2s);
    std::string error;
    EXPECT_EQ(EventOutbox::Open(dir.path / "data", error)->Count(), 0);
}

// The identifiers a collector dedupes on, one per log record of an upload, in order.
std::vector<std::string> RecordUids(const std::string& body) {
    // A record without the identifier adds nothing, so callers compare the size with the number of
    // events they expect.
    std::vector<std::string> uids;
    const Json request = Json::parse(body);
    for (const Json& record : request["resourceLogs"][0]["scopeLogs"][0]["logRecords"])
        for (const Json& attribute : record["attributes"])
            if (attribute["key"] == "log.record.uid") uids.push_back(attribute["value"]["stringValue"]);
    return uids;
}

TEST_F(AnalyticsClientTest, AnEventSentAgainByALaterRunCarriesTheSameIdentifier) {
    // The 500 keeps both events on disk when the first client is destroyed, so the second one
    // starts with the same rows.
    server.Answer("/v1/logs", Reply::Text(500));
    {
        auto first = Client(server.Url(""));
        first->LogEvent("level_start", {});
        first->LogEvent("level_complete", {});
        ASSERT_TRUE(server.WaitForRequests(1));
    }
    server.Answer("/v1/logs", Reply::Text(200));
    auto second = Client(server.Url(""));
    ASSERT_TRUE(server.WaitForRequests(2));
    auto received = server.ReceivedRequests();
    std::vector<std::string> before = RecordUids(received[0].body), after = RecordUids(received.back().body);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NE(before[0], before[1]) << "each event has its own";
    EXPECT_EQ(before, after) << "the copy the next run sends can be told apart from a new event";
}

TEST_F(AnalyticsClientTest, AnOutboxOfAnEarlierVersionKeepsItsEventsAndGivesEachAnIdentifierOnce) {
    std::filesystem::create_directories(dir.path / "data");
    const std::filesystem::path file = dir.path / "data" / EventOutbox::FILE_NAME;
    sqlite3* old = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &old), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(old,
                           (std::string(EARLIER_EVENTS_TABLE) +
                            "INSERT INTO events(time_unix_nano, name, attributes) VALUES(1, 'first', '[]');"
                            "INSERT INTO events(time_unix_nano, name, attributes) VALUES(2, 'second', '[]');")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(old);
    std::string error;
    // The outbox is closed again when the lambda returns, so each call is a fresh opening. Reading
    // and writing use different ways in, and the identifiers are added by the one for writing.
    auto listed = [&](bool forWriting) {
        auto outbox = forWriting ? EventOutbox::Open(dir.path / "data", error)
                                 : EventOutbox::OpenForReading(dir.path / "data", error);
        EXPECT_NE(outbox, nullptr) << error;
        return outbox != nullptr ? outbox->Oldest(10) : std::vector<StoredEvent>{};
    };
    std::vector<StoredEvent> unmigrated = listed(false);
    ASSERT_EQ(unmigrated.size(), 2u) << "an old outbox can be looked at as it is";
    // An empty identifier shows that opening for reading neither changed the old table nor made up
    // a value for the column it lacks.
    EXPECT_EQ(unmigrated[0].uid, "");

    std::vector<StoredEvent> migrated = listed(true);
    ASSERT_EQ(migrated.size(), 2u);
    EXPECT_EQ(migrated[0].name, "first");
    EXPECT_EQ(migrated[1].name, "second");
    EXPECT_TRUE(IsUuidText(migrated[0].uid));
    EXPECT_TRUE(IsUuidText(migrated[1].uid));
    EXPECT_NE(migrated[0].uid, migrated[1].uid);
    std::vector<StoredEvent> reopened = listed(true);
    ASSERT_EQ(reopened.size(), 2u);
    EXPECT_EQ(reopened[0].uid, migrated[0].uid) << "made once, not at every opening";
    EXPECT_EQ(reopened[1].uid, migrated[1].uid);
}

TEST_F(AnalyticsClientTest, AnOutboxThatIsNotADatabaseIsMovedAside) {
    std::filesystem::create_directories(dir.path / "data");
    dir.Write("data/analytics.sqlite3", "this is not a database, just some text that is long enough");
    auto client = Client();
    client->LogEvent("rate_dialog_show", {});
    client->WaitUntilIdle();
    // The event was logged over the unusable file, so finding it means a fresh outbox took that
    // file's place and accepted it.
    EXPECT_EQ(StoredEvents(), 1);
    bool movedAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path / "data"))
        movedAside |= entry.path().filename().string().starts_with("analytics.sqlite3.broken-");
    EXPECT_TRUE(movedAside);
}

// An outbox of `count` events whose table page in the middle of the file is overwritten: the header and
// the schema are fine, so it opens like a good one.
void WriteDamagedOutbox(const std::filesystem::path& dataDir, int count) {
    std::string error;
    {
        auto outbox = EventOutbox::Open(dataDir, error);
        ASSERT_NE(outbox, nullptr) << error;
        // The 90 characters make every row long enough for 400 events to spread over more than six
        // pages, which the check further down requires.
        const std::vector<AnalyticsParameter> padding = {{"padding", std::string(90, 'x')}};
        const std::string attributes = EventAttributes("level_start", padding);
        for (int i = 1; i <= count; ++i) ASSERT_TRUE(outbox->Add(i, "e" + std::to_string(i), attributes));
    }  // closing the last connection folds the log into the file
    const std::filesystem::path file = dataDir / EventOutbox::FILE_NAME;
    // With a log still present, SQLite could read pages from it in place of the file's own, and
    // the overwritten page might go unnoticed.
    ASSERT_FALSE(std::filesystem::exists(file.string() + "-wal"));
    const auto pages = std::filesystem::file_size(file) / 4096;
    ASSERT_GT(pages, 6u);
    // Opened for reading and writing together, the file keeps its contents; writing alone would
    // truncate it.
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    // The integer division comes first, so the offset falls on the start of a page: with 15 pages
    // it is 7 * 4096 = 28672. Exactly one page is then overwritten.
    stream.seekp(static_cast<std::streamoff>(pages / 2 * 4096));
    stream << std::string(4096, '\x5a');
}

// Leaves out the -wal and -shm files that may have been moved along with a database, so one outbox
// moved aside counts once.
std::set<std::string> BrokenCopies(const std::filesystem::path& dataDir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir))
        if (entry.path().filename().string().starts_with("analytics.sqlite3.broken-") &&
            !entry.path().filename().string().ends_with("-wal") &&
            !entry.path().filename().string().ends_with("-shm"))
            names.insert(entry.path().filename().string());
    return names;
}

TEST_F(AnalyticsClientTest, ADamagedOutboxIsListedAsFarAsItCanBeAndSaysSo) {
    const std::filesystem::path data = dir.path / "data";
    WriteDamagedOutbox(data, 400);
    std::ostringstream out, err;
    // 1 tells a script that the listing is incomplete, though the events that could be read were
    // still printed.
    EXPECT_EQ(RunEventsCommand(data, std::vector<std::string>{"list"}, out, err), 1);
    EXPECT_NE(err.str().find("cannot be read whole"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("\te1\t"), std::string::npos) << "the readable events are still shown";
    EXPECT_NE(out.str().find("\te400\t"), std::string::npos) << "also those beyond the damaged page";
}

TEST_F(AnalyticsClientTest, ADamagedOutboxIsMovedAsideAndWhatItStillHoldsIsCarriedOver) {
    const std::filesystem::path data = dir.path / "data";
    WriteDamagedOutbox(data, 400);
    std::vector<StoredEvent> before;
    {
        std::string error;
        // Starts as the opposite of what is expected, so the assertion proves that Readable set
        // it. The later check on the fresh outbox starts from false for the same reason.
        bool complete = true;
        before = EventOutbox::OpenForReading(data, error)->Readable(complete);
        ASSERT_FALSE(complete);
    }
    // Must exist before the client does, since the damage may be found and reported as soon as the
    // outbox is opened.
    LogCapture log;
    auto client = Client();
    client->LogEvent("after_the_damage", {});
    client->WaitUntilIdle();
    EXPECT_EQ(BrokenCopies(data).size(), 1u);
    EXPECT_TRUE(log.Contains("events it still held carried into a fresh one")) << "one warning says so";

    std::string error;
    auto outbox = EventOutbox::OpenForReading(data, error);
    ASSERT_NE(outbox, nullptr);
    EXPECT_EQ(error, "") << "the fresh outbox is whole";
    bool complete = false;
    std::vector<StoredEvent> after = outbox->Readable(complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(after.size(), before.size() + 1) << "every readable event was kept, and the new one stored";
    EXPECT_EQ(after.front().name, "e1");
    EXPECT_EQ(after.front().uid, before.front().uid) << "a carried event keeps its identifier";
    // Carried events come first and the new one last, so the last carried one is second from the
    // end.
    EXPECT_EQ(after[after.size() - 2].name, "e400");
    EXPECT_EQ(after.back().name, "after_the_damage");
}

TEST_F(AnalyticsClientTest, AnOutboxMovedAsideNeverReplacesAnEarlierCopy) {
    std::filesystem::create_directories(dir.path / "data");
    for (int copy = 1; copy <= 3; ++copy) {
        // From the second round on, this text overwrites the fresh outbox the round before had
        // made, and opening it has to move a broken file aside again.
        dir.Write("data/analytics.sqlite3", "not a database, copy " + std::to_string(copy));
        std::string error;
        ASSERT_NE(EventOutbox::Open(dir.path / "data", error), nullptr) << error;
    }
    std::set<std::string> copies = BrokenCopies(dir.path / "data");
    ASSERT_EQ(copies.size(), 3u) << "three copies moved aside within a second or two";
    // Three names alone would not prove that nothing was lost; three different texts show that no
    // copy overwrote another.
    std::set<std::string> contents;
    for (const std::string& name : copies) contents.insert(dir.Read("data/" + name));
    EXPECT_EQ(contents.size(), 3u);
}

// The child forks before this process has any other thread (the fixture's server has one).
TEST(AnalyticsOutboxTest, TheToolListsAnOutboxItMayNotWriteAndAnEmptyFile) {
    TempDir dir;
    const std::filesystem::path data = dir.path / "data";
    std::filesystem::create_directories(data);
    std::ostringstream out, err;
    // SQLite takes a file of zero bytes for an empty database, so the tool lists nothing and still
    // succeeds.
    dir.Write("data/analytics.sqlite3", "");
    EXPECT_EQ(RunEventsCommand(data, std::vector<std::string>{"list"}, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), "");
    std::filesystem::remove(data / EventOutbox::FILE_NAME);
    {
        std::string error;
        auto outbox = EventOutbox::Open(data, error);
        ASSERT_TRUE(outbox->Add(1'700'000'000'000'000'000, "level_complete", "[]"));
    }
    // A folder and file this process may only read, as on a read-only file system: SQLite cannot make
    // the index file it reads a logged database with. Root may write anything, so the child gives it up.
    using std::filesystem::perms;
    // The bits for others are needed because a child started as root continues under another user
    // id. Neither owner nor others may write, so no file can be created beside the database.
    std::filesystem::permissions(
        data, perms::owner_read | perms::owner_exec | perms::others_read | perms::others_exec);
    std::filesystem::permissions(data / EventOutbox::FILE_NAME, perms::owner_read | perms::others_read);
    // The temporary folder above must be passable too, or the other user could not reach the data
    // folder inside it.
    std::filesystem::permissions(dir.path, perms::others_exec, std::filesystem::perm_options::add);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Groups go before the user id, because once root is given up the process may no longer
        // change them. Code 90 sets a failure here apart from one of the listing.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(90);
        std::ostringstream listing, problems;
        int code = RunEventsCommand(data, std::vector<std::string>{"list"}, listing, problems);
        // _exit skips destructors, so the child does not delete its parent's folder. A listing
        // that fails with 1 gives 11, and one that returns 0 without showing the event gives 10.
        _exit(code == 0 && listing.str().find("\tlevel_complete\t") != std::string::npos ? 0 : 10 + code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Restored before the assertions, which may leave the test early; without write permission the
    // folder's contents could not be cleaned up.
    std::filesystem::permissions(data, perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 + the exit code of the listing";
}

TEST_F(AnalyticsClientTest, AnOutboxAnotherProcessHoldsIsLeftInPlace) {
    std::filesystem::create_directories(dir.path / "data");
    const std::filesystem::path file = dir.path / "data" / EventOutbox::FILE_NAME;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // Another copy of the game, still in the rollback journal it started with, in the middle of a write.
    ASSERT_EQ(sqlite3_exec(other,
                           (std::string(EARLIER_EVENTS_TABLE) +
                            "INSERT INTO events(time_unix_nano, name, attributes) VALUES(1, 'kept', '[]');"
                            "BEGIN EXCLUSIVE;")
                               .c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string error;
    // In rollback journal mode an exclusive transaction shuts out readers as well, so the outbox
    // cannot be used now. Open must report that without treating the file as damaged.
    EXPECT_EQ(EventOutbox::Open(dir.path / "data", error), nullptr);
    EXPECT_FALSE(error.empty());
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path / "data"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("analytics.sqlite3.broken-"))
            << "a busy outbox is not a broken one";
    // Once the other process has let go, the same file opens normally and still holds its event.
    EXPECT_EQ(StoredEvents(), 1);
}

TEST_F(AnalyticsClientTest, UnreadableStoredEventsAreDroppedAndTheRestGoesOut) {
    {
        std::string error;
        auto outbox = EventOutbox::Open(data, error);
        ASSERT_NE(outbox, nullptr) << error;
        // These attributes cannot be parsed, so no log record can be built from the row. Left in
        // place as the oldest event, it would come up again in every batch.
        outbox->Add(1, "broken", "not a json list");
        outbox->Add(2, "level_complete", EventAttributes("level_complete", {}));
    }
    server.Answer("/v1/logs", Reply::Text(200));
    LogCapture log;
    auto client = Client(server.Url(""));
    ASSERT_TRUE(server.WaitForRequests(1));
    Json records =
        Json::parse(server.ReceivedRequests()[0].body)["resourceLogs"][0]["scopeLogs"][0]["logRecords"];
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["body"]["stringValue"], "level_complete");
    client->Shutdown(std::chrono::steady_clock::now() + 2s);
    // Both rows are gone for different reasons: one was uploaded, the other dropped with the
    // warning checked below.
    EXPECT_EQ(StoredEvents(), 0);
    EXPECT_TRUE(log.Contains("dropped 1 unreadable events from the outbox"));
}

TEST_F(AnalyticsClientTest, AFullOutboxDropsItsOldestEventsWithOneWarning) {
    std::string error;
    LogCapture log;
    {
        // The last argument is the most events this outbox may hold. Adding e4 pushes out e1, and
        // adding e5 pushes out e2.
        auto outbox = EventOutbox::Open(dir.path / "data", error, 3);
        ASSERT_NE(outbox, nullptr) << error;
        for (int i = 1; i <= 5; ++i) ASSERT_TRUE(outbox->Add(i, "e" + std::to_string(i), "[]"));
        std::vector<std::string> kept;
        for (const StoredEvent& event : outbox->Oldest(10)) kept.push_back(event.name);
        EXPECT_EQ(kept, (std::vector<std::string>{"e3", "e4", "e5"}));
        // Room made by an upload is used before anything more is dropped.
        ASSERT_TRUE(outbox->Remove({outbox->Oldest(1)[0].id}));
        // Removing e3 left e4 and e5, so e6 fits as the third and e4 stays the oldest.
        ASSERT_TRUE(outbox->Add(6, "e6", "[]"));
        EXPECT_EQ(outbox->Count(), 3);
        EXPECT_EQ(outbox->Oldest(1)[0].name, "e4");
    }
    // Two events were dropped, yet the warning appears once, so a full outbox does not flood the
    // log.
    EXPECT_EQ(log.Count("the outbox holds 3 events, its most"), 1u);
}

TEST_F(AnalyticsClientTest, RemoteValuesComeFromTheServerAfterActivation) {
    // The values come as a string, a number and a boolean, and each must be readable through the
    // typed getters after activation.
    server.Answer("/config",
                  Reply::Text(200, R"({"inter_delay": "45", "first_inter_delay": 12.5, "flag": true})"));
    auto client = Client({}, server.Url("/config"));
    client->SetDefaults({{"inter_delay", std::string("30")}, {"isPartOfBonusExperiment", false}});
    EXPECT_EQ(client->GetValue("inter_delay").LongValue(), 30);
    EXPECT_EQ(client->GetValue("isPartOfBonusExperiment").StringValue(), "false");
    // A key with neither a default nor a remote value still gives an answer, marked by its source
    // as static.
    EXPECT_EQ(client->GetValue("nobody").source, ValueSource::StaticValue);
    EXPECT_FALSE(client->HasKey("flag"));

    auto before = WallClock::Now();
    Arrival<TaskState> done;
    client->FetchAsync(0s, done.Callback());
    EXPECT_EQ(done.Get(), TaskState::Completed);
    EXPECT_NE(done.Thread(), std::this_thread::get_id());
    RemoteConfigInfo info = client->Info();
    EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Success);
    EXPECT_GE(info.fetchTime, before);
    EXPECT_EQ(client->GetValue("inter_delay").LongValue(), 30) << "fetched values wait for activation";

    EXPECT_TRUE(client->Activate());
    EXPECT_FALSE(client->Activate()) << "nothing new the second time";
    EXPECT_EQ(client->GetValue("inter_delay").LongValue(), 45);
    EXPECT_EQ(client->GetValue("inter_delay").source, ValueSource::RemoteValue);
    EXPECT_DOUBLE_EQ(client->GetValue("first_inter_delay").DoubleValue(), 12.5);
    EXPECT_TRUE(client->GetValue("flag").BooleanValue());
    // Keys joins the activated remote values with the defaults, in sorted order and with
    // inter_delay, present in both, listed once.
    EXPECT_EQ(client->Keys(), (std::vector<std::string>{"first_inter_delay", "flag", "inter_delay",
                                                        "isPartOfBonusExperiment"}));

    client->SetDefaults({{"other", std::string("1")}});
    EXPECT_FALSE(client->HasKey("isPartOfBonusExperiment")) << "defaults are replaced as a whole";
    EXPECT_EQ(Fetch(*client, 3600s), TaskState::Completed);
    EXPECT_EQ(server.ReceivedCount(), 1u) << "a young enough fetch is taken from the cache";
    EXPECT_EQ(Fetch(*client), TaskState::Completed);
    EXPECT_EQ(server.ReceivedCount(), 2u) << "a cache expiration of zero always asks the server";
}

TEST_F(AnalyticsClientTest, FailedFetchesSayWhy) {
    // Valid JSON, but a list is not a value a setting can have, so the answer is rejected as
    // Invalid like an empty address.
    server.Answer("/broken", Reply::Text(200, R"({"inter_delay": [45]})"));
    server.Answer("/down", Reply::Text(503));
    server.Answer("/busy", Reply::Text(429).WithHeader("Retry-After", "120"));
    struct Case {
        std::string url;
        FetchFailureReason reason;
    };
    const Case cases[] = {
        {"", FetchFailureReason::Invalid},
        {server.Url("/broken"), FetchFailureReason::Invalid},
        {server.Url("/down"), FetchFailureReason::Error},
        {"file://" + (dir.path / "absent.json").string(), FetchFailureReason::Error},
        {server.Url("/busy"), FetchFailureReason::Throttled},
    };
    for (const Case& c : cases) {
        // A new client for each case, so that neither an earlier failure nor a throttling period
        // carries over.
        auto client = Client({}, c.url);
        client->SetDefaults({{"inter_delay", std::string("30")}});
        EXPECT_EQ(Fetch(*client), TaskState::Faulted) << c.url;
        RemoteConfigInfo info = client->Info();
        EXPECT_EQ(info.lastFetchStatus, LastFetchStatus::Failure) << c.url;
        EXPECT_EQ(info.lastFetchFailureReason, c.reason) << c.url;
        EXPECT_FALSE(client->Activate());
        EXPECT_EQ(client->GetValue("inter_delay").LongValue(), 30) << "the defaults stay";
    }
}

TEST_F(AnalyticsClientTest, ARemoteConfigurationLargerThanAMebibyteIsRefused) {
    std::string body = "{\"inter_delay\": \"45\"}";
    // Spaces after a JSON document are allowed, so the text stays valid and its size alone
    // decides. One byte over the limit fails, and exactly the limit is accepted below.
    body.resize(AnalyticsClient::MAX_REMOTE_CONFIG_BYTES + 1, ' ');
    server.Answer("/config", Reply::Text(200, body));
    auto client = Client({}, server.Url("/config"));
    EXPECT_EQ(Fetch(*client), TaskState::Faulted);
    EXPECT_EQ(client->Info().lastFetchFailureReason, FetchFailureReason::Error);
    body.resize(AnalyticsClient::MAX_REMOTE_CONFIG_BYTES);
    server.Answer("/config", Reply::Text(200, body));
    EXPECT_EQ(Fetch(*client), TaskState::Completed) << "a mebibyte is still taken";
}

TEST_F(AnalyticsClientTest, ThrottlingHonoursRetryAfter) {
    server.Answer("/busy", Reply::Text(429).WithHeader("Retry-After", "120"));
    auto client = Client({}, server.Url("/busy"));
    auto before = WallClock::Now();
    EXPECT_EQ(Fetch(*client), TaskState::Faulted);
    RemoteConfigInfo info = client->Info();
    // Allows a second of slack on either side of the 120, for rounding and for the time the
    // request takes.
    EXPECT_GE(info.throttledEndTime, before + 119s);
    EXPECT_LE(info.throttledEndTime, WallClock::Now() + 121s);
    // The client refuses this fetch by itself, even with a cache time of zero, so the server's
    // count stays at one.
    EXPECT_EQ(Fetch(*client), TaskState::Faulted);
    EXPECT_EQ(client->Info().lastFetchFailureReason, FetchFailureReason::Throttled);
    EXPECT_EQ(server.ReceivedCount(), 1u) << "no request while throttled";
}

TEST_F(AnalyticsClientTest, FileAddressesServeConfiguration) {
    dir.Write("config.json", R"({"max_placement": "menu"})");
    auto client = Client({}, "file://" + (dir.path / "config.json").string());
    EXPECT_EQ(Fetch(*client), TaskState::Completed);
    // Values from a file wait for activation just as those from a server do.
    client->Activate();
    EXPECT_EQ(client->GetValue("max_placement").StringValue(), "menu");
}

TEST_F(AnalyticsClientTest, AfterShutdownRequestsEndAtOnce) {
    auto client = Client();
    client->Shutdown(std::chrono::steady_clock::now());
    // Starts with a value so that finding it empty proves the callback ran. After shutdown it is
    // called before the function returns, which is why nothing waits here.
    std::optional<DependencyStatus> status = DependencyStatus::Available;
    client->CheckAndFixDependenciesAsync([&](std::optional<DependencyStatus> s) { status = s; });
    EXPECT_FALSE(status) << "the check could not run";
    std::optional<TaskState> fetch;
    client->FetchAsync(0s, [&](TaskState s) { fetch = s; });
    EXPECT_EQ(fetch, TaskState::Cancelled);
    // A non-empty text means the event was refused, so the caller learns that it was not recorded.
    EXPECT_NE(client->LogEvent("level_complete", {}), "");
}

}  // namespace
