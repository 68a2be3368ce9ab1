// Starting the sound as a windowed run does, on SDL's dummy driver: how long the thread that makes the
// backend waits before it can go on to its first frame, and how long until the device is open.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "platform/audio/sdl/SdlMixerBackend.h"
#include "platform/engine/Debug.h"

namespace {

void BM_OpenSoundDevice(benchmark::State& state) {
    Debug::SetStderrEnabled(false);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    double waited = 0, open = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        SdlMixerBackend backend;
        waited += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (!backend.IsOpen()) {
            state.SkipWithError("no sound device on the dummy driver");
            break;
        }
        open += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["caller_waits_ms"] = waited / iterations * 1e3;
    state.counters["until_open_ms"] = open / iterations * 1e3;
}

BENCHMARK(BM_OpenSoundDevice)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
