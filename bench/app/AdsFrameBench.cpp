// A frame of the game with an interstitial on screen and every ad unit loaded, beside the same frame with no
// ad on screen: heap allocations per frame (goal 0) and its cost (goal: within 10 % of the frame without).
// Both wait in the start menu with the banner up; the ad-break screen leaves the game clock running, so that
// both frames do the same game work and differ only by the ad.
#include <benchmark/benchmark.h>

#include <memory>

#include "ads/AdNetworksManager.h"
#include "app/GameScene.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/device/Device.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/framework/Audio.h"
#include "platform/framework/Localization.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/sdk/ads/AdsSdk.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/Prefs.h"
#include "support/CountingAllocator.h"

namespace {

struct AdsScene {
    explicit AdsScene(bool interstitialOnScreen) {
        Debug::SetStderrEnabled(false);
        Localization::Load(std::filesystem::path(SINKHOLE_CONTENT_DIR) / Localization::FILE_NAME);
        scene.content = LoadGameContent(SINKHOLE_CONTENT_DIR).content;
        scene.content.ads.adBreak._isTimeStop = false;
        scene.content.ads.manager._isLog = false;
        IntervalsSetting& pacing =
            scene.content.ads.manager.settingsDefault._interstitialUnits._adUnit.intervals.intervals;
        pacing.delayFirst = 0;
        pacing.delayBetweenAds = 0;
        // Each repetition is a fresh run of the app.
        IntervalsSettings::SetIsShowedOnce(false);
        AdsIntervals::isInitied = false;
        store = KeyValueStore::InMemory();
        Prefs::SetStore(store.get());
        GameSettings::Init();
        Audio::SetBackend(&silence);
        ConsentPlugin::SetRunAnswers(ConsentAnswers{});  // so that no consent dialog covers the play
        engine = std::make_unique<Engine>();
        ScriptedPointer::Install();
        engine->LoadScene([this] { BuildGameScene(scene); });
        engine->StepFrames(240);  // the network and every unit loaded, the banner up
        if (interstitialOnScreen) {
            AdNetworksManager::instance()->ShowInterstitial();
            engine->StepFrames(360);  // the ad break's countdown, then the ad; the break's panel times out
        }
        engine->StepFrames(60);  // capacities settled
    }
    ~AdsScene() {
        engine.reset();
        Device::WaitForAnswers();  // the advertising identifier's answer reads the store
        Audio::SetBackend(nullptr);
        Prefs::SetStore(nullptr);
    }

    bool AllLoaded() const {
        AdNetworksManager* ads = AdNetworksManager::instance();
        return ads != nullptr && ads->IsRewardedVideoReady("") &&
               (ads->IsInterstitialLoaded("") || ads->IsShowingInterstitial()) && ads->IsBannerShowing();
    }

    GameScene scene;
    std::unique_ptr<KeyValueStore> store;
    NullAudioBackend silence;
    std::unique_ptr<Engine> engine;
};

void BM_GameFrameWithAds(benchmark::State& state) {
    const bool interstitial = state.range(0) != 0;
    AdsScene ads(interstitial);
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) ads.engine->Step();
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
    const FullscreenAdOnScreen* onScreen = AdsSdk::Get().FullscreenAd();
    state.counters["interstitial_on_screen"] =
        onScreen != nullptr && onScreen->format == AdFormat::Interstitial;
    state.counters["all_units_loaded"] = ads.AllLoaded();
}

BENCHMARK(BM_GameFrameWithAds)
    ->ArgName("interstitial")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(600)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
