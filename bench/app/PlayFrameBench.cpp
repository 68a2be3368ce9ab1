// A headless frame of play while the hole is dragged, on the first level, a middle one and the largest,
// beside Bullet's own step inside the very same frames, and what else the frame spends its time on. The
// goals: the whole frame costs at most 1.3 times Bullet's step, and steady play allocates nothing, Bullet
// included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "core/GameController.h"
#include "platform/engine/FrameTimer.h"
#include "support/CountingAllocator.h"
#include "support/SteadyPlay.h"

namespace {

using namespace steady_play;

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs_per_iteration"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}

double TimerSeconds(std::string_view name) {
    const FrameTimer* timer = FrameTimer::Find(name);
    return timer != nullptr ? timer->Seconds() : 0.0;
}

// The parts of the frame reported, each in microseconds per frame. "physics step" holds Bullet's step, the
// collider refit and the triggers; "frame calls" the ground's regeneration; "routines" the sea.
constexpr std::string_view PARTS[] = {"physics step",  "bullet step",    "collider refit", "triggers",
                                      "fixed updates", "frame calls",    "ground",         "routines",
                                      "sea",           "after routines", "interface"};

// The frames of play, and within them Bullet's steps of the very same scene: their ratio is how much the
// game costs on top of its physics.
void BM_PlayFrame(benchmark::State& state) {
    PlayScene play(static_cast<LevelChoice>(state.range(0)), SINKHOLE_CONTENT_DIR);
    FrameTimer::SetTiming(true);
    double before[std::size(PARTS)];
    for (size_t i = 0; i < std::size(PARTS); ++i) before[i] = TimerSeconds(PARTS[i]);
    const std::uint64_t stepsBefore = play.engine->Clock().stepsSimulated;
    const std::uint64_t allocationsBefore = bench::AllocationCount();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) play.engine->Step();
    const double frames = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ReportAllocations(state, allocationsBefore);
    const auto iterations = static_cast<double>(state.iterations());
    double bullet = 0;
    for (size_t i = 0; i < std::size(PARTS); ++i) {
        const double spent = TimerSeconds(PARTS[i]) - before[i];
        if (PARTS[i] == "bullet step") bullet = spent;
        std::string name(PARTS[i]);
        std::replace(name.begin(), name.end(), ' ', '_');
        state.counters[name + "_us"] = spent / iterations * 1e6;
    }
    const auto steps = static_cast<double>(play.engine->Clock().stepsSimulated - stepsBefore);
    state.counters["level"] = play.level;
    state.counters["frame_us"] = frames / iterations * 1e6;
    state.counters["bullet_step_each_us"] = bullet / steps * 1e6;
    state.counters["frame_over_bullet"] = frames / bullet;
    state.counters["still_first_stage"] = GameController::CurrentState() == GameController::LevelState::First;
}

// Ten seconds of play: long enough to be steady, short enough that the first stage is still being played.
BENCHMARK(BM_PlayFrame)
    ->ArgName("level")
    ->Arg(FIRST_LEVEL)
    ->Arg(MIDDLE_LEVEL)
    ->Arg(LARGEST_LEVEL)
    ->Iterations(600)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
