#pragma once
// sinkhole-live's HTTP side: the endpoints the game calls (OTLP logs, progress reports, remote
// configuration, the house-ads feed with its pictures and reports) and the operator's console.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class LiveStore;
class RateLimiter;
namespace httplib {
class Server;
}

struct LiveServerOptions {
    std::string host = "127.0.0.1";
    int port = 8780;  // 0: a free port the system picks
    double requestsPerSecond = 100;  // per client address on the receiving endpoints; 0: no limit
    int threads = 16;
};

class LiveServer {
public:
    LiveServer(LiveStore& store, LiveServerOptions options);
    ~LiveServer();
    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Binds the address; false (with `error`) when it cannot. Port() is known after.
    bool Bind(std::string& error);
    // Serves until Stop(), on the calling thread.
    void Run();
    // From another thread; returns once Run() has returned, so Run() must be called.
    void Stop();
    int Port() const { return _port; }

    // The most bytes a body may have once decompressed.
    static constexpr size_t MAX_LOGS_BODY = 16u << 20;
    static constexpr size_t MAX_REPORT_BODY = 4096;
    static constexpr size_t MAX_CONSOLE_BODY = 4u << 20;
    // The most bytes that may arrive on the wire for one body (compressed or not).
    static constexpr size_t MAX_WIRE_BODY = 16u << 20;

private:
    void Routes();
    void ConsoleRoutes();

    LiveStore& _store;
    LiveServerOptions _options;
    std::unique_ptr<httplib::Server> _http;
    std::unique_ptr<RateLimiter> _limiter;
    std::unique_ptr<RateLimiter> _signInLimiter;
    int _port = 0;
    std::atomic<bool> _stopRequested{false};
    std::atomic<bool> _finished{false};
};
