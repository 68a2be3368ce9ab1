// The main thread's cost of a frame while HTTP requests are in flight, beside the same frame with none:
// waiting requests must cost the frame nothing and allocate nothing.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/device/Http.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "support/CountingAllocator.h"

namespace {

// A server on 127.0.0.1 that takes connections (the kernel does, up to the backlog) and never answers.
class SilentServer {
public:
    SilentServer() {
        _socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(_socket, 512);
        socklen_t length = sizeof address;
        getsockname(_socket, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(_socket); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }

private:
    int _socket = -1;
    int _port = 0;
};

class Ticker : public Copyable<Ticker> {
public:
    void Update() override { ++frames; }
    std::uint64_t frames = 0;
};

void BM_FrameWithRequestsInFlight(benchmark::State& state) {
    Debug::SetStderrEnabled(false);
    SilentServer server;
    HttpClient client;
    Http::SetClient(&client);
    {
        Engine engine;
        engine.System<HttpEvents>();
        for (int i = 0; i < 100; ++i) GameObject::Create("ticker")->AddComponent<Ticker>();
        const int requests = static_cast<int>(state.range(0));
        int answered = 0;
        for (int i = 0; i < requests; ++i) {
            HttpRequest request;
            request.url = server.Url();
            request.timeoutSeconds = 3600;
            Http::Send(std::move(request), [&](const HttpResponse&) { ++answered; });
        }
        // Let the HTTP thread connect and send them all.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        engine.StepFrames(120);
        const std::uint64_t allocationsBefore = bench::AllocationCount();
        for (auto _ : state) engine.Step();
        state.counters["allocs_per_frame"] =
            static_cast<double>(bench::AllocationCount() - allocationsBefore) /
            static_cast<double>(state.iterations());
        state.counters["in_flight"] = client.InFlight();
        state.counters["answered"] = answered;
        client.Shutdown(0);
    }
    Http::SetClient(nullptr);
}

BENCHMARK(BM_FrameWithRequestsInFlight)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
