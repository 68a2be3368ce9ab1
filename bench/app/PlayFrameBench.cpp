// A headless frame of play while the hole is dragged, on the first level, a middle one and the largest,
// beside Bullet's own step inside the very same frames, and what else the frame spends its time on. The
// goals: the whole frame costs at most 1.3 times Bullet's step, and steady play allocates nothing, Bullet
// included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "app/GameScene.h"
#include "core/GameController.h"
#include "core/UIController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameTimer.h"
#include "platform/framework/Audio.h"
#include "platform/framework/Localization.h"
#include "platform/input/Input.h"
#include "platform/sdk/consent/ConsentPlugin.h"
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

// Which level a benchmark plays.
enum LevelChoice { FIRST_LEVEL, MIDDLE_LEVEL, LARGEST_LEVEL };

struct PlayScene {
    explicit PlayScene(LevelChoice choice) {
        Debug::SetStderrEnabled(false);
        Localization::Load(std::filesystem::path(SINKHOLE_CONTENT_DIR) / Localization::FILE_NAME);
        scene.content = LoadGameContent(SINKHOLE_CONTENT_DIR).content;
        store = KeyValueStore::InMemory();
        Prefs::SetStore(store.get());
        GameSettings::Init();
        level = choice == FIRST_LEVEL ? 1 : choice == MIDDLE_LEVEL ? (LevelCount() + 1) / 2 : LargestLevel();
        GameSettings::SetInt("current level", level);
        Audio::SetBackend(&silence);
        ConsentPlugin::SetRunAnswers(ConsentAnswers{});  // so that no consent dialog covers the play
        engine = std::make_unique<Engine>();
        engine->LoadScene([this] { BuildGameScene(scene); });
        Vector2 tap = scene.screens.tapArea->GetComponent<RectTransform>()->ScreenRect().Center();
        Input::SetSource(std::make_unique<CirclingFinger>(tap));
        engine->StepFrames(120);  // tap, menu hidden, drag under way, capacities settled
    }
    ~PlayScene() {
        engine.reset();
        Device::WaitForAnswers();  // the advertising identifier's answer reads the store
        Audio::SetBackend(nullptr);
        Prefs::SetStore(nullptr);
    }
    int LevelCount() const { return static_cast<int>(scene.content.levels.levels.size()); }
    int LargestLevel() const {
        const auto& levels = scene.content.levels.levels;
        int best = 1;
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i].items.size() > levels[static_cast<size_t>(best - 1)].items.size())
                best = static_cast<int>(i) + 1;
        return best;
    }

    GameScene scene;
    int level = 1;
    std::unique_ptr<KeyValueStore> store;
    NullAudioBackend silence;
    std::unique_ptr<Engine> engine;
};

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
    PlayScene play(static_cast<LevelChoice>(state.range(0)));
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
