// Making the game's sounds, as the sound backend does once at start: each sound alone, then all of them.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/audio/Synth.h"

namespace {

void BM_MakeSound(benchmark::State& state) {
    const std::string_view name = Synth::Names()[static_cast<size_t>(state.range(0))];
    state.SetLabel(std::string(name));
    for (auto _ : state) benchmark::DoNotOptimize(Synth::Make(name));
}

void BM_MakeAllSounds(benchmark::State& state) {
    for (auto _ : state)
        for (std::string_view name : Synth::Names()) benchmark::DoNotOptimize(Synth::Make(name));
}

BENCHMARK(BM_MakeSound)
    ->DenseRange(0, static_cast<int>(Synth::Names().size()) - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeAllSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
