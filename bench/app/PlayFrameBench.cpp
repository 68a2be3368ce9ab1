// A headless frame of play while the hole is dragged, on the first level, a middle one and the largest.
// BM_PlayOverFloor sets the whole frame against its floor, the same physics on bare Bullet (BulletFloor),
// over a minute of first-stage play with the pointer held still and circling; the goal is at most 1.3 times
// the floor in each case, and steady play allocates nothing, Bullet included. BM_PlayFrame shows where the
// frame's time goes, by the engine's own frame timers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "BulletFloor.h"
#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "core/UIController.h"
#include "platform/engine/FrameTimer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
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
    PlayScene play(SINKHOLE_CONTENT_DIR, static_cast<LevelChoice>(state.range(0)));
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

// A minute of the first stage at 60 frames a second.
constexpr int FLOOR_FRAMES = 3600;

bool GameOverShown() {
    const UIController* ui = UIController::instance.Get();
    return ui != nullptr && ui->gameOverPanel != nullptr && ui->gameOverPanel->ActiveInHierarchy();
}

// Each repetition plays a fresh scene for a minute, recording what its frames did to the physics, then
// plays the recording on the floor: both figures come from the one run, and their ratio is the game's cost
// over the least that any game on Bullet spends on those frames.
void BM_PlayOverFloor(benchmark::State& state) {
    const auto level = static_cast<LevelChoice>(state.range(0));
    const auto pointer = static_cast<PointerChoice>(state.range(1));
    for (auto _ : state) {
        PlayScene play(SINKHOLE_CONTENT_DIR, level, pointer);
        HoleBehabiour& hole = *HoleBehabiour::instance;
        BulletFloor floor(Engine::Current(), hole.transform(), Time::FixedDeltaTime(), hole.absorbForce,
                          hole.sqrHoleRadius);
        BulletFloor::Recording recording;
        recording.frames.reserve(FLOOR_FRAMES);
        recording.bodies.reserve(FLOOR_FRAMES * floor.BodyCount());
        double game = 0;
        std::uint64_t allocations = 0;
        int offStage = 0;
        for (int frame = 0; frame < FLOOR_FRAMES; ++frame) {
            const std::uint64_t steps = play.engine->Clock().stepsSimulated;
            const std::uint64_t allocationsBefore = bench::AllocationCount();
            const auto started = std::chrono::steady_clock::now();
            play.engine->Step();
            game += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            allocations += bench::AllocationCount() - allocationsBefore;
            floor.Record(recording, static_cast<int>(play.engine->Clock().stepsSimulated - steps),
                         hole.transform().Position(), hole.activeCollisions);
            if (GameController::CurrentState() != GameController::LevelState::First || GameOverShown())
                ++offStage;
        }
        if (offStage > 0) {
            state.SkipWithError("the minute left the first stage or showed the game over");
            break;
        }
        double refits = 0, steps = 0;
        for (const BulletFloor::Frame& frame : recording.frames) {
            const auto started = std::chrono::steady_clock::now();
            floor.Reshape(recording, frame);
            const auto reshaped = std::chrono::steady_clock::now();
            floor.Step(recording, frame);
            const auto stepped = std::chrono::steady_clock::now();
            refits += std::chrono::duration<double>(reshaped - started).count();
            steps += std::chrono::duration<double>(stepped - reshaped).count();
        }
        state.SetIterationTime(game);
        state.counters["level"] = play.level;
        state.counters["bodies"] = static_cast<double>(floor.BodyCount());
        state.counters["frame_us"] = game / FLOOR_FRAMES * 1e6;
        state.counters["floor_steps_us"] = steps / FLOOR_FRAMES * 1e6;
        state.counters["floor_bullet_refit_us"] = refits / FLOOR_FRAMES * 1e6;
        // Against the floor's steps alone: the ground's refit counts as the game's own cost, since ours
        // costs less than Bullet's.
        state.counters["frame_over_floor"] = game / steps;
        state.counters["frame_over_floor_with_bullet_refit"] = game / (steps + refits);
        state.counters["allocs_per_frame"] = static_cast<double>(allocations) / FLOOR_FRAMES;
    }
}

BENCHMARK(BM_PlayOverFloor)
    ->ArgNames({"level", "pointer"})
    ->ArgsProduct({{FIRST_LEVEL, MIDDLE_LEVEL, LARGEST_LEVEL}, {HELD_STILL, CIRCLING}})
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
