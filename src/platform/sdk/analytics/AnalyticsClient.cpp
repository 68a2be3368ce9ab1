/*
 * Runs analytics and remote configuration on one worker thread fed by a mailbox of tasks. Public
 * calls post closures. The worker runs them in order and starts an upload when the queue is empty,
 * events may be waiting and the retry time has come. HTTP callbacks touch no client state
 * themselves but post the answer back, so upload bookkeeping needs no lock. Remote values sit
 * behind their own mutex because any thread may read them. The mailbox mutex and the remote mutex
 * are not held together, and `done` callbacks run with neither held, so they may call back into
 * the client.
 */
#include "platform/sdk/analytics/AnalyticsClient.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <future>
#include <set>

#include "platform/device/Http.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/sdk/analytics/EventOutbox.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Does not own the client; the destructor clears it.
std::atomic<AnalyticsClient*> g_current{nullptr};

void Warn(std::string_view message) {
    Debug::LogWarning("[Analytics]: " + std::string(message));
}

// Rounds up, so a wait of 0.25 s is reported as "1 s" and not as "0 s".
std::string Seconds(double seconds) {
    return std::to_string(static_cast<long long>(std::ceil(seconds))) + " s";
}

// The cast is needed because a sum with fractional seconds does not convert implicitly to the
// clock's own time point; it drops what is finer than one clock tick.
SteadyClock::time_point After(double seconds) {
    return SteadyClock::now() +
           std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

std::string_view ToString(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available:
            return "Available";
        case DependencyStatus::UnavailableDisabled:
            return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid:
            return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing:
            return "UnavailableMissing";
        case DependencyStatus::UnavailablePermission:
            return "UnavailablePermission";
        case DependencyStatus::UnavailableUpdateRequired:
            return "UnavailableUpdateRequired";
        case DependencyStatus::UnavailableUpdating:
            return "UnavailableUpdating";
        case DependencyStatus::UnavailableOther:
            return "UnavailableOther";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new enumerator lacks its case.
    return "UnavailableOther";
}

std::string_view ToString(TaskState state) {
    switch (state) {
        case TaskState::Completed:
            return "Completed";
        case TaskState::Faulted:
            return "Faulted";
        case TaskState::Cancelled:
            return "Cancelled";
    }
    return "Faulted";
}

// The worker's queue. HTTP callbacks hold it too, so an answer that comes after the client is gone finds it
// closed instead of a dangling client.
struct AnalyticsClient::Mailbox {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> tasks;
    // Raised before a request is sent and lowered on the worker when its answer is handled, not in
    // the HTTP callback. Lowered earlier, it could let a stopping worker close the mailbox before
    // the answer was queued.
    int networkInFlight = 0;  // fetches and uploads waiting for their answer
    // Shutdown has begun; tasks are still accepted and run until `closed` is set.
    bool stopping = false;
    // Set by the worker as it leaves Run; from then on Post refuses.
    bool closed = false;
    SteadyClock::time_point deadline;

    // False means the task was dropped and will not run, so a caller that owes someone an answer
    // must give it itself. One notify is enough, as the worker alone waits on `changed`.
    bool Post(std::function<void()> task) {
        {
            std::lock_guard lock(mutex);
            if (closed) return false;
            tasks.push_back(std::move(task));
        }
        changed.notify_one();
        return true;
    }
};

// What the remote-configuration calls share, all of it guarded by `mutex`. A fetch fills
// `fetched`, and its values stay invisible to readers until Activate copies them to `active`.
struct AnalyticsClient::RemoteState {
    mutable std::mutex mutex;
    std::map<std::string, std::string, std::less<>> defaults;
    std::map<std::string, std::string, std::less<>> active;
    std::map<std::string, std::string, std::less<>> fetched;
    bool fetchedPending = false;  // fetched values not activated yet
    // Keeps the cache test in StartFetch from trusting `fetchTime` before any fetch has succeeded.
    bool fetchedOnce = false;
    RemoteConfigInfo info;
};

AnalyticsClient::AnalyticsClient(Setup setup)
    : _setup(std::move(setup)),
      _mailbox(std::make_shared<Mailbox>()),
      _remote(std::make_unique<RemoteState>()) {
    if (_setup.remoteConfigUrl.empty())
        Debug::Log("[Analytics]: no remoteConfig.url is set: remote values are defaults");
    if (_setup.collectorUrl.empty())
        Debug::Log("[Analytics]: no analytics.collectorUrl is set: events stay on the device");
    // Started in the body and not in the initializer list: `_worker` is declared before the outbox
    // and upload fields, so a thread started there could read them before they are initialized.
    _worker = std::thread([this] { Run(); });
}

// Joining the worker comes first, since its tasks use `this`. The exchange clears the current
// client only if it is still this one; another client set in the meantime stays.
AnalyticsClient::~AnalyticsClient() {
    Shutdown(After(HttpClient::EXIT_DRAIN_SECONDS));
    AnalyticsClient* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

AnalyticsClient* AnalyticsClient::Current() {
    return g_current.load();
}

void AnalyticsClient::SetCurrent(AnalyticsClient* client) {
    g_current.store(client);
}

void AnalyticsClient::Post(std::function<void()> task) {
    _mailbox->Post(std::move(task));
}

// The worker's loop. It leaves the inner loop either with a task or, with `task` empty, because an
// upload is due. The lock is released before either runs, so tasks may post and take the mutex
// themselves.
void AnalyticsClient::Run() {
    Mailbox& m = *_mailbox;
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m.mutex);
            for (;;) {
                // Queued tasks come before the stop check, so everything accepted before the close
                // is run, even past the deadline.
                if (!m.tasks.empty()) {
                    task = std::move(m.tasks.front());
                    m.tasks.pop_front();
                    break;
                }
                if (m.stopping) {
                    // The queue is seen empty and `closed` is set under one lock, so no task can
                    // be accepted and then left behind.
                    if (m.networkInFlight == 0 || SteadyClock::now() >= m.deadline) {
                        m.closed = true;
                        return;
                    }
                    // An answer posted meanwhile wakes this wait early; otherwise it ends at the
                    // deadline and the check above closes the mailbox.
                    m.changed.wait_until(lock, m.deadline);
                    continue;
                }
                // Evaluated again on each pass, so a task that sets `_uploadWanted` or moves
                // `_nextUpload` needs no notify: it ran on this same thread. A stopping worker
                // does not get this far, so it starts no new upload.
                const bool uploading = _uploadWanted && !_uploadInFlight && !_setup.collectorUrl.empty() &&
                                       _setup.http != nullptr;
                if (uploading && SteadyClock::now() >= _nextUpload) break;
                if (uploading)
                    m.changed.wait_until(lock, _nextUpload);
                else
                    m.changed.wait(lock);
            }
        }
        if (task)
            task();
        else
            StartUpload();
    }
}

// A second call finds the thread already joined and returns without waiting. It must not be called
// from a worker callback, because a thread cannot join itself.
void AnalyticsClient::Shutdown(SteadyClock::time_point deadline) {
    {
        std::lock_guard lock(_mailbox->mutex);
        _mailbox->stopping = true;
        _mailbox->deadline = deadline;
    }
    _mailbox->changed.notify_one();
    if (_worker.joinable()) _worker.join();
}

// Queues a marker behind the earlier tasks and waits for it. Called from the worker it would block
// for ever, since the marker could not run until the current task returned. After the close the
// post is refused and there is nothing to wait for.
void AnalyticsClient::WaitUntilIdle() {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> idle = done->get_future();
    if (_mailbox->Post([done] { done->set_value(); })) idle.wait();
}

// Opens the outbox on first use, on the worker. A failed open is remembered, so the error is
// logged once and later calls return null without trying again.
EventOutbox* AnalyticsClient::Outbox() {
    if (!_outboxTried && !_setup.dataDir.empty()) {
        _outboxTried = true;
        std::string error;
        _outbox = EventOutbox::Open(_setup.dataDir, error);
        if (_outbox == nullptr) Debug::LogError("[Analytics]: " + error + "; events are not kept");
    }
    return _outbox.get();
}

// The dependencies are ours: a data directory we can write and an outbox that opens in it.
DependencyStatus AnalyticsClient::CheckDependencies() {
    if (_setup.dataDir.empty()) return DependencyStatus::UnavailableMissing;
    std::error_code ec;
    std::filesystem::create_directories(_setup.dataDir, ec);
    // The process id in the name keeps two running processes from removing each other's probe.
    const std::filesystem::path probe = _setup.dataDir / (".analytics-check-" + std::to_string(::getpid()));
    // Decided before the removal below, which overwrites `ec`. The temporary stream is closed at
    // the end of this statement, so the file is no longer open when it is removed.
    bool writable = !ec && static_cast<bool>(std::ofstream(probe) << "ok");
    std::filesystem::remove(probe, ec);
    if (!writable) return DependencyStatus::UnavailablePermission;
    return Outbox() != nullptr ? DependencyStatus::Available : DependencyStatus::UnavailableInvalid;
}

void AnalyticsClient::CheckAndFixDependenciesAsync(
    std::function<void(std::optional<DependencyStatus>)> done) {
    // Shared because the posted closure is lost when the mailbox refuses it; this second reference
    // lets the caller's thread still answer with nothing.
    auto shared = std::make_shared<std::function<void(std::optional<DependencyStatus>)>>(std::move(done));
    if (!_mailbox->Post([this, shared] { (*shared)(CheckDependencies()); })) (*shared)(std::nullopt);
}

// The check runs on the caller's thread, so a bad event is reported at once. An empty result means
// the event was queued; a failure to store it later is not returned here.
std::string AnalyticsClient::LogEvent(std::string_view name, std::span<const AnalyticsParameter> parameters) {
    if (std::string problem = CheckAnalyticsEvent(name, parameters); !problem.empty()) {
        Debug::LogError("[Analytics]: event not logged: " + problem);
        return problem;
    }
    // Taken now and not in the task, so time spent in the queue does not shift the event.
    const std::int64_t time =
        std::chrono::duration_cast<std::chrono::nanoseconds>(WallClock::Now().time_since_epoch()).count();
    bool posted = _mailbox->Post(
        [this, time, event = std::string(name), attributes = EventAttributes(name, parameters)] {
            EventOutbox* outbox = Outbox();
            if (outbox == nullptr || !outbox->Add(time, event, attributes)) return;
            _uploadWanted = true;
        });
    if (posted) return {};
    std::string problem = "event " + std::string(name) + " not logged: the client has shut down";
    Warn(problem);
    return problem;
}

// Sends the oldest batch. `_uploadWanted` stays set after a send, so once the answer is in, Run
// comes back for the next batch; it is cleared only when the outbox yields nothing.
void AnalyticsClient::StartUpload() {
    EventOutbox* outbox = Outbox();
    std::vector<StoredEvent> events;
    if (outbox != nullptr) events = outbox->Oldest(_setup.batchSize);
    if (events.empty()) {
        _uploadWanted = false;
        return;
    }
    std::vector<std::int64_t> skipped;
    std::string body = OtlpLogsBody({"sinkhole", _setup.version, _setup.appIdentifier}, events, &skipped);
    if (!skipped.empty()) {
        Warn("dropped " + std::to_string(skipped.size()) + " unreadable events from the outbox");
        // Removed at once, or the same unreadable events would fill the front of every later
        // batch.
        outbox->Remove(skipped);
    }
    std::vector<std::int64_t> ids;
    for (const StoredEvent& event : events)
        if (std::find(skipped.begin(), skipped.end(), event.id) == skipped.end()) ids.push_back(event.id);
    // The whole batch was unreadable. `_uploadWanted` is still set, so Run calls again for the
    // events behind it.
    if (ids.empty()) return;

    HttpRequest request;
    std::string base = _setup.collectorUrl;
    while (base.ends_with('/')) base.pop_back();
    request.url = base + "/v1/logs";
    request.method = "POST";
    request.body = std::move(body);
    request.headers = {{"Content-Type", "application/json"}};
    // The collector's status decides; a large answer to a taken batch must not have it sent again.
    request.maxBodyBytes = MAX_UPLOAD_ANSWER_BYTES;
    request.cutLongBody = true;
    {
        std::lock_guard lock(_mailbox->mutex);
        // Counted before Send, so the answer cannot be handled before its request is counted.
        ++_mailbox->networkInFlight;
    }
    // Holds back a second upload, which would read and send the same events, as they leave the
    // outbox only after the answer.
    _uploadInFlight = true;
    _setup.http->Send(
        std::move(request),
        [mailbox = _mailbox, this, ids](const HttpResponse& response) {
            mailbox->Post([this, ids, response] { OnUploaded(ids, response); });
        },
        HttpClient::Delivery::WorkerThread);
}

void AnalyticsClient::OnUploaded(const std::vector<std::int64_t>& ids, const HttpResponse& response) {
    {
        std::lock_guard lock(_mailbox->mutex);
        --_mailbox->networkInFlight;
    }
    _uploadInFlight = false;
    if (response.Succeeded()) {
        // `_outbox` needs no null check: the ids came from it, and it is kept once opened.
        _outbox->Remove(ids);
        _uploadFailures = 0;
        // Due at once, so a backlog goes out batch after batch; with 250 events and a batch size
        // of 100 that is three uploads without a pause.
        _nextUpload = SteadyClock::now();
        return;
    }
    if (response.cancelled) return;
    // The collector says the batch itself is malformed: sent again it would be refused again, and
    // everything logged after it would wait behind it for ever.
    if (response.status == 400) {
        Warn("the collector refused " + std::to_string(ids.size()) + " events as malformed (HTTP 400); " +
             "they are dropped");
        _outbox->Remove(ids);
        _nextUpload = SteadyClock::now();
        return;
    }
    ++_uploadFailures;
    // With a base of 1 s the failures wait 1, 2, 4, 8 s and so on; the seventh gives 64 s, and the
    // eighth would give 128 s but is held at 64.
    double delay = std::min(MAX_RETRY_SECONDS, _setup.retryBaseSeconds * std::pow(2.0, _uploadFailures - 1));
    std::optional<double> asked = response.RetryAfterSeconds();
    // The server's own wait replaces the backoff, even when it is shorter, but is capped at an
    // hour: 7200 s becomes 3600 s.
    if ((response.status == 429 || response.status == 503) && asked) delay = std::min(*asked, 3600.0);
    _nextUpload = After(delay);
    Warn("the collector did not take " + std::to_string(ids.size()) + " events (" + response.ErrorText() +
         "); next try in " + Seconds(delay));
}

// The new map is built before the lock is taken, so readers wait only for the move. Flags become
// the texts "true" and "false", the form in which values are kept.
void AnalyticsClient::SetDefaults(const RemoteDefaults& defaults) {
    std::map<std::string, std::string, std::less<>> texts;
    for (const auto& [key, value] : defaults) {
        if (const bool* flag = std::get_if<bool>(&value))
            texts[key] = *flag ? "true" : "false";
        else
            texts[key] = std::get<std::string>(value);
    }
    std::lock_guard lock(_remote->mutex);
    _remote->defaults = std::move(texts);
}

std::vector<std::string> AnalyticsClient::Keys() const {
    std::lock_guard lock(_remote->mutex);
    // The set sorts the keys and lists one that has both a default and an active value once.
    std::set<std::string> keys;
    for (const auto& [key, value] : _remote->defaults) keys.insert(key);
    for (const auto& [key, value] : _remote->active) keys.insert(key);
    return {keys.begin(), keys.end()};
}

bool AnalyticsClient::HasKey(std::string_view key) const {
    std::lock_guard lock(_remote->mutex);
    return _remote->active.contains(key) || _remote->defaults.contains(key);
}

// An active value wins over a default for the same key. A key with neither gives a
// default-constructed ConfigValue, not an error.
ConfigValue AnalyticsClient::GetValue(std::string_view key) const {
    std::lock_guard lock(_remote->mutex);
    if (auto found = _remote->active.find(key); found != _remote->active.end())
        return {found->second, ValueSource::RemoteValue};
    if (auto found = _remote->defaults.find(key); found != _remote->defaults.end())
        return {found->second, ValueSource::DefaultValue};
    return {};
}

RemoteConfigInfo AnalyticsClient::Info() const {
    std::lock_guard lock(_remote->mutex);
    return _remote->info;
}

// Replaces the active values as a whole: a key missing from the latest fetch falls back to its
// default. Two fetches before one call leave only the second to activate.
bool AnalyticsClient::Activate() {
    std::lock_guard lock(_remote->mutex);
    if (!_remote->fetchedPending) return false;
    _remote->active = _remote->fetched;
    _remote->fetchedPending = false;
    return true;
}

// When the client has shut down, `done` runs with Cancelled on the calling thread.
void AnalyticsClient::FetchAsync(std::chrono::seconds cacheExpiration, std::function<void(TaskState)> done) {
    auto shared = std::make_shared<std::function<void(TaskState)>>(std::move(done));
    if (!_mailbox->Post([this, cacheExpiration, shared] { StartFetch(cacheExpiration, *shared); }))
        (*shared)(TaskState::Cancelled);
}

// Settles the fetch without a request where it can: no address, throttled, or young enough. The
// throttle is tested before the cache, so during a throttle even a fresh cache ends as Faulted.
void AnalyticsClient::StartFetch(std::chrono::seconds cacheExpiration, std::function<void(TaskState)> done) {
    const auto now = WallClock::Now();
    if (_setup.remoteConfigUrl.empty())
        return EndFetch(FetchFailureReason::Invalid, "no address is set", done);
    {
        std::unique_lock lock(_remote->mutex);
        RemoteConfigInfo& info = _remote->info;
        if (now < info.throttledEndTime) {
            // Released first because EndFetch locks the same mutex, which is not recursive.
            lock.unlock();
            return EndFetch(FetchFailureReason::Throttled, "throttled by the server", done);
        }
        // With an expiration of 3600 s and a fetch 600 s ago, this completes without a request; an
        // expiration of 0 skips the cache. The status is set to Success even if a later fetch had
        // failed.
        if (cacheExpiration.count() > 0 && _remote->fetchedOnce && now - info.fetchTime < cacheExpiration) {
            info.lastFetchStatus = LastFetchStatus::Success;
            info.lastFetchFailureReason = FetchFailureReason::None;
            lock.unlock();
            return done(TaskState::Completed);
        }
    }
    if (_setup.http == nullptr) return EndFetch(FetchFailureReason::Error, "no HTTP client", done);
    {
        std::lock_guard lock(_remote->mutex);
        _remote->info.lastFetchStatus = LastFetchStatus::Pending;
    }
    {
        std::lock_guard lock(_mailbox->mutex);
        ++_mailbox->networkInFlight;
    }
    HttpRequest request;
    request.url = _setup.remoteConfigUrl;
    request.maxBodyBytes = MAX_REMOTE_CONFIG_BYTES;
    _setup.http->Send(
        std::move(request),
        [mailbox = _mailbox, this, done = std::move(done)](const HttpResponse& response) {
            mailbox->Post([this, response, done] { OnFetched(response, done); });
        },
        HttpClient::Delivery::WorkerThread);
}

// Runs on the worker. Only a parsed body replaces `fetched` and moves `fetchTime`; after a failure
// the earlier values stay usable and the cache age still counts from the last success.
void AnalyticsClient::OnFetched(const HttpResponse& response, const std::function<void(TaskState)>& done) {
    {
        std::lock_guard lock(_mailbox->mutex);
        --_mailbox->networkInFlight;
    }
    // Handled apart from EndFetch because it ends as Cancelled, without a warning.
    if (response.cancelled) {
        {
            std::lock_guard lock(_remote->mutex);
            _remote->info.lastFetchStatus = LastFetchStatus::Failure;
            _remote->info.lastFetchFailureReason = FetchFailureReason::Error;
        }
        return done(TaskState::Cancelled);
    }
    if (response.status == 429) {
        double wait = response.RetryAfterSeconds().value_or(DEFAULT_THROTTLE_SECONDS);
        {
            std::lock_guard lock(_remote->mutex);
            // Capped at 86400 s, one day, so a huge Retry-After cannot block fetches indefinitely
            // or overflow the conversion.
            _remote->info.throttledEndTime =
                WallClock::Now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                       std::chrono::duration<double>(std::min(wait, 86400.0)));
        }
        return EndFetch(FetchFailureReason::Throttled, "the server asks to wait " + Seconds(wait), done);
    }
    if (!response.Succeeded()) return EndFetch(FetchFailureReason::Error, response.ErrorText(), done);
    ParsedRemoteConfig parsed = ParseRemoteConfigBody(response.body);
    if (!parsed.error.empty()) return EndFetch(FetchFailureReason::Invalid, parsed.error, done);
    {
        std::lock_guard lock(_remote->mutex);
        _remote->fetched = std::move(parsed.values);
        _remote->fetchedPending = true;
        _remote->fetchedOnce = true;
        _remote->info.lastFetchStatus = LastFetchStatus::Success;
        _remote->info.lastFetchFailureReason = FetchFailureReason::None;
        _remote->info.fetchTime = WallClock::Now();
    }
    done(TaskState::Completed);
}

// The common end of a failed fetch. The info is written before `done` runs, so a callback that
// reads Info() finds the reason.
void AnalyticsClient::EndFetch(FetchFailureReason reason, std::string_view why,
                               const std::function<void(TaskState)>& done) {
    {
        std::lock_guard lock(_remote->mutex);
        _remote->info.lastFetchStatus = LastFetchStatus::Failure;
        _remote->info.lastFetchFailureReason = reason;
    }
    Warn("remote configuration not fetched: " + std::string(why));
    done(TaskState::Faulted);
}
