#pragma once
// HTTP over libcurl. One HttpClient per program: one worker thread drives every transfer, so nothing waits
// on the network on the main thread.
//
//   Http::Get("https://example.com/x", [](const HttpResponse& r) {
//       if (r.Succeeded()) Use(r.body); else Debug::LogError(r.ErrorText());
//   });
//
// Http::Get/Post/Send complete on the main thread, in the platform-events step of a later frame.
// HttpClient::Send with Delivery::WorkerThread completes on the HTTP thread (for the SDK stand-ins'
// workers). Failures are values: a transport error or an HTTP status, with a readable text. While the
// device is offline (--offline) every request fails at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/Engine.h"

struct HttpRequest {
    // "Sinkhole/<version> (Linux)".
    static const std::string& DefaultUserAgent();

    std::string url;                                           // http, https or file
    std::string method = "GET";                                // GET or POST
    std::string body;                                          // sent with POST
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. {"Content-Type", "application/json"}
    std::string userAgent = DefaultUserAgent();
    double connectTimeoutSeconds = 10;
    double timeoutSeconds = 30;  // the whole transfer
    int maxRedirects = 5;
    // When set, the body goes to this file instead of `body`: written to a temporary file beside it and
    // renamed over it only when the transfer succeeded, so a failure leaves the previous file untouched.
    std::filesystem::path saveTo;
    // Bodies kept in memory larger than this fail the transfer, so a runaway answer cannot exhaust memory.
    std::uint64_t maxBodyBytes = 64u << 20;
    // For answers whose status alone matters: a body beyond maxBodyBytes is cut there (and the rest not
    // read) instead of failing the transfer.
    bool cutLongBody = false;
    // Called on the HTTP thread as bytes arrive: received so far, expected in total (0 when unknown).
    std::function<void(std::uint64_t received, std::uint64_t total)> onProgress;
};

struct HttpResponse {
    long status = 0;             // the HTTP status; 200 for a file read; 0 when there was no answer
    std::string body;            // empty when saved to a file
    std::string transportError;  // empty when an answer came; otherwise what went wrong, readably
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in arrival order
    bool cancelled = false;                                    // the transfer was cancelled at exit

    bool IsNetworkError() const { return !transportError.empty(); }
    bool IsHttpError() const { return transportError.empty() && status >= 400; }
    // An answer with a 2xx status (or a file read).
    bool Succeeded() const { return transportError.empty() && status >= 200 && status < 300; }
    // "" on success, else the transport error or "HTTP 503".
    std::string ErrorText() const;
    // The first header of that name (lower case), or nothing.
    std::optional<std::string_view> Header(std::string_view lowerCaseName) const;
    // Retry-After as seconds from now (it may be a number of seconds or a date); nothing when absent or
    // unreadable.
    std::optional<double> RetryAfterSeconds() const;
};

using HttpCallback = std::function<void(const HttpResponse&)>;

class HttpClient {
public:
    enum class Delivery { MainThread, WorkerThread };
    static constexpr double EXIT_DRAIN_SECONDS = 1.0;
    // A transfer with no answer yet after this long, in real time, is logged once as a warning.
    static constexpr double SLOW_ANSWER_SECONDS = 5.0;

    // Starts the HTTP thread.
    explicit HttpClient(double slowAnswerSeconds = SLOW_ANSWER_SECONDS);
    // Shutdown(EXIT_DRAIN_SECONDS) unless already shut down.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Queues a transfer; returns at once. After shutdown, `done` is called with an error (at once on the
    // caller's thread for WorkerThread delivery, in the next DeliverCompletions for the main thread).
    void Send(HttpRequest request, HttpCallback done, Delivery delivery = Delivery::MainThread);

    // Calls the callbacks of finished main-thread transfers, oldest first. Allocation-free when none
    // finished. Called by the engine's platform-events step.
    void DeliverCompletions();

    // Transfers queued or running.
    int InFlight() const { return _inFlight.load(std::memory_order_relaxed); }

    // Refuses new transfers, lets those in flight run for up to `seconds`, then cancels the rest (their
    // worker-thread callbacks get an error; main-thread callbacks are dropped), logging each, and joins
    // the thread.
    void Shutdown(double seconds = EXIT_DRAIN_SECONDS);

    // The same transfer, on the calling thread, waiting for the answer: for the blocking utilities.
    static HttpResponse Perform(const HttpRequest& request);

private:
    struct Transfer;
    void Run();
    void Finish(std::unique_ptr<Transfer> transfer);

    // Wakes the worker, whether it waits for its first transfer or for curl.
    void WakeWorker();
    // Warns once about each running transfer still without an answer; returns how long curl may wait
    // before the next such warning is due.
    std::chrono::milliseconds WarnAboutSlowAnswers(const std::vector<std::unique_ptr<Transfer>>& running);

    const std::chrono::duration<double> _slowAnswer;

    std::atomic<void*> _multi{nullptr};  // CURLM*, made by the worker
    mutable std::mutex _mutex;
    std::vector<std::unique_ptr<Transfer>> _queued;                  // guarded by _mutex
    std::vector<std::pair<HttpCallback, HttpResponse>> _completed;   // guarded by _mutex
    std::vector<std::pair<HttpCallback, HttpResponse>> _delivering;  // main thread only
    std::atomic<bool> _hasCompleted{false};
    std::atomic<int> _inFlight{0};
    std::atomic<bool> _refusing{false};
    std::atomic<bool> _cancelAll{false};
    std::atomic<bool> _stop{false};
    bool _joined = false;
    // The worker waits on it until there is something to send.
    std::condition_variable _firstQueued;
    std::thread _thread;  // last: it starts as the client is made and uses every member above
};

// The program's client, reached from game code on the main thread. With none set, requests fail with an
// error delivered in the next frame; with no engine running, no answer is delivered at all.
class Http {
public:
    // The client must outlive its use here; null detaches it.
    static void SetClient(HttpClient* client);
    static HttpClient* Client();

    static void Send(HttpRequest request, HttpCallback done);
    static void Get(std::string url, HttpCallback done);
    static void Post(std::string url, std::string body, std::string contentType, HttpCallback done);
};

// The engine facility that delivers main-thread completions in the platform-events step. Http::Send adds
// it to the current engine; a program may add it up front.
class HttpEvents final : public EngineSystem {
public:
    FrameSlot Slot() const override { return {FramePhase::PlatformEvents, 2}; }
    void Run() override;
    // For a request made while no client is set.
    void Fail(HttpCallback done, std::string error);

private:
    std::vector<std::pair<HttpCallback, std::string>> _failures;
};
