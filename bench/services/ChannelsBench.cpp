// Logging one event through each channel while it is ready: the analytics logger (handed to the analytics
// client, whose disk write happens on its worker) and the stats sender (one GET to a loopback server).
// Reported: the main-thread cost of one event (goal under 50 us), the heap allocations it makes, and how
// much the heap in use grew over 10,000 events once they were sent (goal: no growth).
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "platform/device/Device.h"
#include "platform/device/Http.h"
#include "platform/device/OperatorSettings.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/analytics/AnalyticsClient.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Prefs.h"
#include "services/FirebaseInitializer.h"
#include "services/FirebaseLogger.h"
#include "services/NetworkStatsSender.h"
#include "support/CountingAllocator.h"
#include "support/TempDir.h"

namespace {

constexpr int EVENTS = 10000;
constexpr int WARM_UP = 1000;
// Events sent before waiting for them to be done: reports one at a time, as a game sends them.
int Batch(bool analyticsChannel) {
    return analyticsChannel ? 100 : 1;
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

// The stats server: answers every report and keeps nothing, so the heap measures the sender alone.
class StatsServer {
public:
    StatsServer() {
        _server.Get("/games/progress", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        });
        // One request a connection: a kept-alive connection would hold one of the server's few threads.
        _server.set_keep_alive_max_count(1);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
    }
    ~StatsServer() {
        _server.stop();
        _thread.join();
    }
    std::string BaseAddress() const { return "http://127.0.0.1:" + std::to_string(_port) + "/games/"; }

private:
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

// A run of the app with both channels made and ready to send at once.
struct Channels {
    Channels() {
        Debug::SetStderrEnabled(false);
        Prefs::SetStore(store.get());
        Http::SetClient(&http);
        OperatorSettings settings;
        settings.statsBaseAddress = server.BaseAddress();
        OperatorSettings::SetCurrent(settings);
        AnalyticsClient::Setup setup;
        setup.dataDir = dir.path;
        analytics = std::make_unique<AnalyticsClient>(setup);
        AnalyticsClient::SetCurrent(analytics.get());
        engine = std::make_unique<Engine>();
        logger = FirebaseLogger::instance();
        stats = NetworkStatsSender::instance();
        while (!FirebaseInitializer::instance()->isFirebaseInitialized()) Step();
        Device::WaitForAnswers();
        engine->StepFrames(2);  // the main-thread event, and the advertising identifier seen
    }
    ~Channels() {
        engine.reset();
        analytics->Shutdown(std::chrono::steady_clock::now());
        AnalyticsClient::SetCurrent(nullptr);
        Device::WaitForAnswers();
        Http::SetClient(nullptr);
        OperatorSettings::SetCurrent({});
        Prefs::SetStore(nullptr);
    }

    void Step() {
        engine->Step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Until every report has been answered and its routine has ended.
    void Drain() {
        while (http.InFlight() > 0) Step();
        engine->StepFrames(2);
    }

    void LogAnalytics() { logger->SubmitCustomStats({{"level_number", "7"}}, "level_complete"); }
    void Report() { stats->SubmitScore(7, true); }

    // Sends `count` events through the channel, all of them out and done.
    void Send(bool analyticsChannel, int count) {
        for (int sent = 0; sent < count; sent += Batch(analyticsChannel)) {
            for (int i = 0; i < Batch(analyticsChannel); ++i) analyticsChannel ? LogAnalytics() : Report();
            analyticsChannel ? analytics->WaitUntilIdle() : Drain();
        }
    }

    TempDir dir;
    std::unique_ptr<KeyValueStore> store = KeyValueStore::InMemory();
    StatsServer server;
    HttpClient http;
    std::unique_ptr<AnalyticsClient> analytics;
    std::unique_ptr<Engine> engine;
    FirebaseLogger* logger = nullptr;
    NetworkStatsSender* stats = nullptr;
};

// range(0): 1 the analytics logger, 0 the stats sender.
void BM_LogEvent(benchmark::State& state) {
    const bool analyticsChannel = state.range(0) == 1;
    Channels channels;
    channels.Send(analyticsChannel, WARM_UP);  // the outbox, the routine slots, the HTTP connection
    const std::size_t heapBefore = HeapInUse();
    std::uint64_t allocations = 0;
    int sinceDrain = 0;
    for (auto _ : state) {
        // Timed by hand around the call alone: waiting for the sends is not the caller's cost.
        const std::uint64_t before = bench::AllocationCount();
        const auto started = std::chrono::steady_clock::now();
        analyticsChannel ? channels.LogAnalytics() : channels.Report();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        allocations += bench::AllocationCount() - before;
        if (++sinceDrain == Batch(analyticsChannel)) {
            analyticsChannel ? channels.analytics->WaitUntilIdle() : channels.Drain();
            sinceDrain = 0;
        }
    }
    analyticsChannel ? channels.analytics->WaitUntilIdle() : channels.Drain();
    const std::size_t heapAfterTimed = HeapInUse();
    channels.Send(analyticsChannel, EVENTS);
    const std::size_t heapAfterMore = HeapInUse();
    state.counters["allocs_per_event"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.counters["heap_growth_bytes_timed_run"] =
        static_cast<double>(heapAfterTimed) - static_cast<double>(heapBefore);
    state.counters["heap_growth_bytes_per_10000_events"] =
        static_cast<double>(heapAfterMore) - static_cast<double>(heapAfterTimed);
}
BENCHMARK(BM_LogEvent)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("analytics")
    ->Iterations(EVENTS)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
