// Logging one analytics event as the game does: the main thread's part (checks, the record, the hand-over
// to the worker); the worker stores it meanwhile.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/device/Http.h"
#include "platform/engine/Debug.h"
#include "platform/sdk/analytics/AnalyticsClient.h"

namespace {

void BM_LogEvent(benchmark::State& state) {
    Debug::SetStderrEnabled(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "sinkhole-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    HttpClient http;
    {
        AnalyticsClient::Setup setup;
        setup.dataDir = pattern;
        setup.http = &http;
        AnalyticsClient client(setup);
        const AnalyticsParameter parameters[] = {
            {std::string(AnalyticsParameter::ITEM_ID), std::int64_t{0}},
            {"game_id", std::string("com.sinkhole.game")},
            {"level_number", std::string("12")},
        };
        for (auto _ : state) benchmark::DoNotOptimize(client.LogEvent("level_complete", parameters));
        client.WaitUntilIdle();
    }
    std::filesystem::remove_all(pattern);
}

BENCHMARK(BM_LogEvent)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
