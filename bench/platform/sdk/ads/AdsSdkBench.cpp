// A frame with a full-screen house ad on screen (every unit loaded, the banner up), beside the same frame
// without ads: heap allocations per frame (goal 0) and time. Headless, and drawn by the interface renderer
// into an offscreen target (whose time includes the software GL's work).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/framework/Localization.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GlApi.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/ui/gl/UiRenderer.h"
#include "support/CountingAllocator.h"
#include "support/gl/GlTestContext.h"

namespace {

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;

enum Ad { NO_AD, INTERSTITIAL, REWARDED };

void BM_AdFrame(benchmark::State& state) {
    Debug::SetStderrEnabled(false);
    const auto ad = static_cast<Ad>(state.range(0));
    const bool drawn = state.range(1) != 0;
    std::unique_ptr<gltest::OffscreenTarget> target;
    if (drawn) {
        if (!gltest::MakeContextCurrent()) {
            state.SkipWithError("no GL context can be made here");
            return;
        }
        target = std::make_unique<gltest::OffscreenTarget>(WIDTH, HEIGHT);
    }
    Screen::SetResolution(WIDTH, HEIGHT);
    {
        Engine engine;
        // The countdown's real words, with its number's placeholder. German's reward line is longer than the
        // countdown's, so the label grows once when the reward comes: one allocation in the whole run.
        Localization::Load(SINKHOLE_SHIPPED_CONTENT_DIR "/" + std::string(Localization::FILE_NAME), "de");
        const UiRenderer* renderer = drawn ? &engine.System<UiRenderer>() : nullptr;
        AdsSdk& sdk = AdsSdk::Get();
        AdsSdkSettings settings = sdk.Settings();
        settings.feedUrl.clear();
        settings.bundledFeedPath = SINKHOLE_SHIPPED_CONTENT_DIR "/ads/house.json";
        sdk.Configure(settings);
        if (ad != NO_AD) {
            sdk.InitializeSdk();
            engine.StepFrames(30);
            sdk.LoadInterstitial("inter");
            sdk.LoadRewardedAd("rew");
            sdk.CreateBanner("ban", BannerPosition::BottomCenter);
            sdk.ShowBanner("ban");
            engine.StepFrames(60);
            if (ad == INTERSTITIAL)
                sdk.ShowInterstitial("inter", "bench");
            else
                sdk.ShowRewardedAd("rew", "bench");
        }
        engine.StepFrames(10);  // uploads, vector capacities
        if (drawn) glFinish();
        const std::uint64_t allocationsBefore = bench::AllocationCount();
        for (auto _ : state) {
            engine.Step();
            if (drawn) glFinish();
        }
        state.counters["allocs_per_frame"] =
            static_cast<double>(bench::AllocationCount() - allocationsBefore) /
            static_cast<double>(state.iterations());
        state.counters["on_screen"] = sdk.FullscreenAd() != nullptr ? 1 : 0;
        // The GL driver (llvmpipe) allocates inside its draw calls; what is ours shows in the headless runs.
        if (renderer != nullptr) state.counters["ui_draw_calls"] = renderer->LastFrame().drawCalls;
    }
    Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
}

BENCHMARK(BM_AdFrame)
    ->ArgNames({"ad", "drawn"})
    ->ArgsProduct({{NO_AD, INTERSTITIAL, REWARDED}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
