#include "app/Game.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/ContentDir.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/framework/Audio.h"
#include "platform/framework/Localization.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/Prefs.h"

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int) {
    g_interrupted = true;
}

bool ShouldStop(const Engine& engine, const Options& options) {
    if (engine.QuitRequested() || g_interrupted) return true;
    const TimeState& t = engine.Clock();
    if (options.frames && static_cast<std::int64_t>(t.frameCount) >= *options.frames) return true;
    return options.seconds && t.realTime + 1e-9 >= *options.seconds;
}

}  // namespace

int RunGame(const Options& options) {
    std::filesystem::path content = ResolveContentDir(options.contentDir);
    if (!std::filesystem::is_directory(content)) {
        std::fprintf(stderr, "sinkhole: content folder not found: %s\n", content.c_str());
        return 3;
    }
    if (std::string error = Localization::Load(content / Localization::FILE_NAME); !error.empty()) {
        std::fprintf(stderr, "sinkhole: %s\n", error.c_str());
        return 3;
    }
    if (options.seed) Random::InitState(*options.seed);

    auto store = KeyValueStore::Open(options.dataDir.value_or(DefaultDataDir()));
    Prefs::SetStore(store.get());
    GameSettings::Init();

    NullAudioBackend silence;
    Audio::SetBackend(&silence);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::unique_ptr<FrameClock> clock;
    if (options.headless) {
        clock = std::make_unique<VirtualFrameClock>(1.0 / 60.0);
    } else {
        Debug::LogWarning("There is no window yet: the game runs headless");
        clock = std::make_unique<VirtualFrameClock>(1.0 / 60.0);
    }
    Engine engine(std::move(clock));
    Debug::Log("Sinkhole started (" + std::to_string(options.width) + "x" + std::to_string(options.height) +
               ", content " + content.string() + ", data " + store->Path().string() + ")");
    engine.LoadScene([] {});

    while (!ShouldStop(engine, options)) {
        engine.Step();
        if (options.verbose && engine.Clock().frameCount % 60 == 0)
            Debug::Log("frame " + std::to_string(engine.Clock().frameCount) + ", game time " +
                       std::to_string(engine.Clock().gameTime) + " s, " +
                       std::to_string(engine.ObjectCount()) + " objects");
    }
    engine.SendApplicationQuit();
    Debug::Log("Sinkhole stopped after " + std::to_string(engine.Clock().frameCount) + " frames");
    Audio::SetBackend(nullptr);
    Prefs::SetStore(nullptr);
    return 0;
}
