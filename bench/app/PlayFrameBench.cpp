// A headless frame of play on the largest level while the hole is dragged, beside the physics step alone
// for the same scene. The goal: the whole frame costs at most 1.3 times the physics step, and steady play
// allocates nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "app/GameScene.h"
#include "core/GameController.h"
#include "core/UIController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/framework/Audio.h"
#include "platform/framework/Localization.h"
#include "platform/input/Input.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/RectTransform.h"
#include "support/CountingAllocator.h"

namespace {

// A finger held down and circling slowly over the first playground; nothing is queued, so it allocates
// nothing per frame.
class CirclingFinger final : public PointerSource {
public:
    explicit CirclingFinger(Vector2 tap) : _tap(tap) {}
    PointerFrame Poll() override {
        ++_frame;
        PointerFrame f;
        if (_frame < 3) {  // tap to start
            f.position = _tap;
            f.held = _frame == 1;
            f.wentDown = _frame == 1;
            f.wentUp = _frame == 2;
            return f;
        }
        float a = static_cast<float>(_frame) * 0.02f;
        f.position = {540 + 260 * std::cos(a), 700 + 260 * std::sin(a)};
        f.held = true;
        f.wentDown = _frame == 3;
        return f;
    }

private:
    Vector2 _tap;
    int _frame = 0;
};

struct PlayScene {
    PlayScene() {
        Debug::SetStderrEnabled(false);
        Localization::Load(std::filesystem::path(SINKHOLE_CONTENT_DIR) / Localization::FILE_NAME);
        scene.content = LoadGameContent(SINKHOLE_CONTENT_DIR).content;
        store = KeyValueStore::InMemory();
        Prefs::SetStore(store.get());
        GameSettings::Init();
        GameSettings::SetInt("current level", LargestLevel());
        Audio::SetBackend(&silence);
        engine = std::make_unique<Engine>();
        engine->LoadScene([this] { BuildGameScene(scene); });
        Vector2 tap = scene.screens.tapArea->GetComponent<RectTransform>()->ScreenRect().Center();
        Input::SetSource(std::make_unique<CirclingFinger>(tap));
        engine->StepFrames(120);  // tap, menu hidden, drag under way, capacities settled
    }
    ~PlayScene() {
        engine.reset();
        Audio::SetBackend(nullptr);
        Prefs::SetStore(nullptr);
    }
    int LargestLevel() const {
        const auto& levels = scene.content.levels.levels;
        int best = 1;
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i].items.size() > levels[static_cast<size_t>(best - 1)].items.size())
                best = static_cast<int>(i) + 1;
        return best;
    }

    GameScene scene;
    std::unique_ptr<KeyValueStore> store;
    NullAudioBackend silence;
    std::unique_ptr<Engine> engine;
};

void ReportAllocations(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs_per_iteration"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}

// The frames of play, and within them the physics steps of the very same scene: their ratio is how much the
// game costs on top of its physics.
void BM_PlayFrame(benchmark::State& state) {
    PlayScene play;
    const PhysicsWorld& world = play.engine->System<PhysicsWorld>();
    const double physicsBefore = world.SimulationSeconds();
    const std::uint64_t stepsBefore = play.engine->Clock().stepsSimulated;
    const std::uint64_t allocationsBefore = bench::AllocationCount();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) play.engine->Step();
    const double frames = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const double physics = world.SimulationSeconds() - physicsBefore;
    const auto steps = static_cast<double>(play.engine->Clock().stepsSimulated - stepsBefore);
    const auto iterations = static_cast<double>(state.iterations());
    ReportAllocations(state, allocationsBefore);
    state.counters["physics_step_us"] = physics / steps * 1e6;
    state.counters["physics_per_frame_us"] = physics / iterations * 1e6;
    state.counters["frame_over_physics"] = frames / physics;
    state.counters["still_first_stage"] = GameController::CurrentState() == GameController::LevelState::First;
}

// Ten seconds of play: long enough to be steady, short enough that the first stage is still being played.
BENCHMARK(BM_PlayFrame)->Iterations(600)->Repetitions(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
