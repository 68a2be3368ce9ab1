// One frame of the engine with 1,000 components receiving frame calls and 1,000 suspended routines.
#include <benchmark/benchmark.h>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "support/CountingAllocator.h"

namespace {

class Ticker : public Copyable<Ticker> {
public:
    void Update() override { sum += 1; }
    void FixedUpdate() override { sum += 2; }
    // Never finishes: it suspends again at each resumption, so it costs one resumption a frame.
    Routine Loop() {
        for (;;) co_await NextFrame{};
    }
    // Waits about 31 years of game time, so it stays suspended for the whole benchmark and shows
    // the cost of a routine that is only waiting.
    Routine Sleep() { co_await WaitSeconds{1e9f}; }
    std::uint64_t sum = 0;
};

void BM_Frame(benchmark::State& state) {
    Debug::SetStderrEnabled(false);
    Engine engine;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto* t = GameObject::Create("ticker")->AddComponent<Ticker>();
        // Even indices loop and odd ones sleep: 500 of each for the argument 1000.
        t->StartRoutine(i % 2 == 0 ? t->Loop() : t->Sleep());
    }
    engine.StepFrames(120);  // warm up: first-active calls, vector capacities
    // Read after the warm-up, so that allocations made while containers grow are not charged to
    // the measured frames.
    std::uint64_t allocationsBefore = bench::AllocationCount();
    for (auto _ : state) engine.Step();
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount() - allocationsBefore) /
                                         static_cast<double>(state.iterations());
    // Neither kind of routine ends by itself during the run, so this should equal the argument.
    state.counters["routines"] = static_cast<double>(engine.Routines().RunningCount());
}

BENCHMARK(BM_Frame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
