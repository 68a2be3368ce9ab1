// The interface pass of the game's screens at the window's size, drawn into an offscreen GL target: its
// draw calls, quads, and the time of the pass itself, on the clock and on its own thread's CPU (a software
// GL driver rasterises on threads of its own, which glFinish waits for outside the pass). The goal: at most
// 3 interface draw calls a frame. BM_WindowedFrame plays whole frames as a window does, the 3D scene and the
// interface drawn, offline and with the log written to a file: the goal is no allocation of ours in steady
// play, the driver's counted apart by the code that asked for the memory.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/GameScene.h"
#include "core/UIController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/framework/Audio.h"
#include "platform/framework/Localization.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/Renderer3D.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/gl/UiRenderer.h"
#include "support/CountingAllocator.h"
#include "support/gl/GlTestContext.h"

namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;

enum ScreenChoice { START_MENU, PLAY, SETTINGS, GAME_OVER, LEVEL_COMPLETED };

struct InterfaceScene {
    explicit InterfaceScene(ScreenChoice choice, bool withScene = false) : target(WIDTH, HEIGHT) {
        Debug::SetStderrEnabled(false);
        Screen::SetResolution(WIDTH, HEIGHT);
        Localization::Load(std::filesystem::path(SINKHOLE_CONTENT_DIR) / Localization::FILE_NAME);
        scene.content = LoadGameContent(SINKHOLE_CONTENT_DIR).content;
        store = KeyValueStore::InMemory();
        Prefs::SetStore(store.get());
        GameSettings::Init();
        Audio::SetBackend(&silence);
        ConsentPlugin::SetRunAnswers(ConsentAnswers{});  // so that no consent dialog covers the screen
        engine = std::make_unique<Engine>();
        if (withScene) engine->System<Renderer3D>();
        renderer = &engine->System<UiRenderer>();
        renderer->SetFonts(scene.content.fonts);
        engine->LoadScene([this] { BuildGameScene(scene); });
        engine->StepFrames(30);
        UIController& ui = *UIController::instance;
        if (choice == PLAY) ui.TapToPlayButton();
        if (choice == SETTINGS) ui.SettingsButton();
        if (choice == GAME_OVER) ui.ShowGameOverPanel(1);
        if (choice == LEVEL_COMPLETED) ui.ShowLevelCompletedPanel();
        engine->StepFrames(120);  // panels in, their animations done, pictures made
        glFinish();
    }
    ~InterfaceScene() {
        engine.reset();
        Device::WaitForAnswers();  // the advertising identifier's answer reads the store
        Audio::SetBackend(nullptr);
        Prefs::SetStore(nullptr);
        Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
    }

    gltest::OffscreenTarget target;
    GameScene scene;
    std::unique_ptr<KeyValueStore> store;
    NullAudioBackend silence;
    std::unique_ptr<Engine> engine;
    UiRenderer* renderer = nullptr;
};

void BM_InterfacePass(benchmark::State& state) {
    if (!gltest::MakeContextCurrent()) {
        state.SkipWithError("no GL context can be made here");
        return;
    }
    InterfaceScene screen(static_cast<ScreenChoice>(state.range(0)));
    double passSeconds = 0, passCpuSeconds = 0;
    const std::uint64_t allocationsBefore = bench::AllocationCount();
    const std::uint64_t oursBefore = bench::OurAllocationCount();
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const double cpuStarted = ThreadSeconds();
        screen.renderer->Draw();
        passCpuSeconds += ThreadSeconds() - cpuStarted;
        passSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        glFinish();
    }
    // Both read before the counters are set, which allocates.
    const auto all = static_cast<double>(bench::AllocationCount() - allocationsBefore);
    const auto ours = static_cast<double>(bench::OurAllocationCount() - oursBefore);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["pass_us"] = passSeconds / iterations * 1e6;
    state.counters["pass_cpu_us"] = passCpuSeconds / iterations * 1e6;
    // llvmpipe allocates inside some GL calls; the pass's own share is 0.
    state.counters["allocs_per_frame"] = all / iterations;
    state.counters["our_allocs_per_frame"] = ours / iterations;
    state.counters["draw_calls"] = screen.renderer->LastFrame().drawCalls;
    state.counters["quads"] = screen.renderer->LastFrame().quads;
}

BENCHMARK(BM_InterfacePass)
    ->ArgName("screen")
    ->Arg(START_MENU)
    ->Arg(PLAY)
    ->Arg(SETTINGS)
    ->Arg(GAME_OVER)
    ->Arg(LEVEL_COMPLETED)
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// Ten seconds of whole frames on the play screen, offline (the consent check logs every five seconds) and
// logging to a file as --log does.
void BM_WindowedFrame(benchmark::State& state) {
    if (!gltest::MakeContextCurrent()) {
        state.SkipWithError("no GL context can be made here");
        return;
    }
    Device::SetOffline(true);
    const std::filesystem::path logFile = std::filesystem::temp_directory_path() /
                                          ("sinkhole-windowed-frame-" + std::to_string(getpid()) + ".log");
    std::shared_ptr<FileLogSink> log = FileLogSink::Open(logFile.string(), "windowed frame benchmark");
    Debug::AddSink(log);
    {
        InterfaceScene screen(PLAY, /*withScene=*/true);
        const std::uint64_t allocationsBefore = bench::AllocationCount();
        const std::uint64_t oursBefore = bench::OurAllocationCount();
        for (auto _ : state) {
            screen.engine->Step();
            glFinish();
        }
        // Both read before the counters are set, which allocates.
        const auto all = static_cast<double>(bench::AllocationCount() - allocationsBefore);
        const auto ours = static_cast<double>(bench::OurAllocationCount() - oursBefore);
        const auto iterations = static_cast<double>(state.iterations());
        state.counters["allocs_per_frame"] = all / iterations;
        state.counters["our_allocs_per_frame"] = ours / iterations;
    }
    Debug::RemoveSink(log);
    log.reset();
    std::filesystem::remove(logFile);
    Device::SetOffline(false);
}

BENCHMARK(BM_WindowedFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
