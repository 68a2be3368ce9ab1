#pragma once
// Our analytics and remote-configuration service client: the stand-in for the mobile vendor's library,
// with the operations the game uses of it.
//
//   AnalyticsClient* client = AnalyticsClient::Current();   // null when the program runs without one
//   client->CheckAndFixDependenciesAsync([](std::optional<DependencyStatus> status) { ... });  // worker
//   client->LogEvent("level_complete", {{"level", std::int64_t{3}}});
//   client->SetDefaults({{"inter_delay", "30"}});
//   client->FetchAsync(std::chrono::seconds(0), [](TaskState) { ... });  // worker thread
//   client->Activate();  client->GetValue("inter_delay").DoubleValue();
//
// One worker thread does the work: the dependency check, storing events in the outbox, uploading them
// to the collector and fetching remote configuration; its callbacks run on it. Events wait in
// <data dir>/analytics.sqlite3 until a collector took them (OTLP/HTTP JSON, POST <collector>/v1/logs), so
// events of a run that crashed go out with the next run. A batch the collector refuses as malformed
// (HTTP 400) is dropped; any other failure is tried again later.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sdk/analytics/AnalyticsEvent.h"
#include "platform/sdk/analytics/RemoteConfigValues.h"

class EventOutbox;
class HttpClient;
struct HttpResponse;

// The result of the dependency check; only Available is success.
enum class DependencyStatus {
    Available,
    UnavailableDisabled,
    UnavailableInvalid,
    UnavailableMissing,
    UnavailablePermission,
    UnavailableUpdateRequired,
    UnavailableUpdating,
    UnavailableOther,
};
std::string_view ToString(DependencyStatus status);

// How an asynchronous operation ended.
enum class TaskState { Completed, Faulted, Cancelled };
std::string_view ToString(TaskState state);

enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { None, Invalid, Throttled, Error };

struct RemoteConfigInfo {
    // Pending until a fetch finished, and while one runs.
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    // Invalid: no address or a malformed body; Throttled: the server said 429; Error: network or server.
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::None;
    std::chrono::system_clock::time_point fetchTime;         // of the last successful fetch
    std::chrono::system_clock::time_point throttledEndTime;  // no fetch goes out before it
};

class AnalyticsClient {
public:
    struct Setup {
        std::filesystem::path dataDir;  // where the outbox lives; empty: the dependencies are missing
        std::string remoteConfigUrl;    // http, https or file; empty: fetches are invalid
        std::string collectorUrl;       // empty: events stay in the outbox
        std::string appIdentifier;
        std::string version;
        HttpClient* http = nullptr;   // null: no fetch or upload goes out
        double retryBaseSeconds = 1;  // the first upload retry; doubled after each failure, at most 64 s
        size_t batchSize = 100;       // events per upload
    };
    static constexpr double MAX_RETRY_SECONDS = 64;
    // Far beyond any real configuration; a larger answer fails the fetch rather than filling memory.
    static constexpr std::uint64_t MAX_REMOTE_CONFIG_BYTES = 1u << 20;
    // Of an upload's answer only so much is read: its status decides.
    static constexpr std::uint64_t MAX_UPLOAD_ANSWER_BYTES = 64u << 10;
    // When the server says 429 without a usable Retry-After.
    static constexpr double DEFAULT_THROTTLE_SECONDS = 60;

    explicit AnalyticsClient(Setup setup);
    // Shutdown with a second to finish what is in flight, unless already shut down.
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    // The program's client; null when there is none. The client must outlive its use here.
    static AnalyticsClient* Current();
    static void SetCurrent(AnalyticsClient* client);

    // Checks that the data directory is writable and the outbox opens. `done` runs on the worker thread
    // with the status, or with nothing when the check could not run (the client is shutting down).
    void CheckAndFixDependenciesAsync(std::function<void(std::optional<DependencyStatus>)> done);

    // Checks the event against the limits and stores it; the database write happens on the worker.
    // Returns what was wrong (and logs it) when the event was refused, else empty.
    std::string LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters);
    std::string LogEvent(std::string_view name, std::initializer_list<AnalyticsParameter> parameters) {
        return LogEvent(name, std::span<const AnalyticsParameter>(parameters.begin(), parameters.size()));
    }

    // Remote configuration. Any thread; reads see either the old or the new values of an activation.
    void SetDefaults(const RemoteDefaults& defaults);  // replaces the defaults as a whole
    std::vector<std::string> Keys() const;             // keys with a default or an active value, sorted
    bool HasKey(std::string_view key) const;
    // Asks remoteConfigUrl for values unless the last successful fetch is younger than cacheExpiration;
    // `done` runs on the worker thread: Completed on success, Faulted on failure (see Info()).
    void FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(TaskState)> done);
    RemoteConfigInfo Info() const;
    // Makes the last fetched values the active ones; false when there was nothing new to activate.
    bool Activate();
    ConfigValue GetValue(std::string_view key) const;

    // Waits until the work queued before the call (stored events included) is done; network answers are
    // not waited for. For tests and tools.
    void WaitUntilIdle();
    // Stops taking work, lets a fetch or upload in flight finish until `deadline`, and joins the worker.
    // Events already logged are stored first.
    void Shutdown(std::chrono::steady_clock::time_point deadline);

private:
    struct Mailbox;
    struct RemoteState;

    void Post(std::function<void()> task);
    void Run();
    DependencyStatus CheckDependencies();
    EventOutbox* Outbox();
    void StartUpload();
    void OnUploaded(const std::vector<std::int64_t>& ids, const HttpResponse& response);
    void StartFetch(std::chrono::seconds cacheExpiration, std::function<void(TaskState)> done);
    void OnFetched(const HttpResponse& response, const std::function<void(TaskState)>& done);
    void EndFetch(FetchFailureReason reason, std::string_view why,
                  const std::function<void(TaskState)>& done);

    const Setup _setup;
    std::shared_ptr<Mailbox> _mailbox;
    std::unique_ptr<RemoteState> _remote;
    std::thread _worker;

    // Worker thread only.
    std::unique_ptr<EventOutbox> _outbox;
    bool _outboxTried = false;
    bool _uploadWanted = true;  // the outbox may hold events from an earlier run
    bool _uploadInFlight = false;
    int _uploadFailures = 0;
    std::chrono::steady_clock::time_point _nextUpload;
};
