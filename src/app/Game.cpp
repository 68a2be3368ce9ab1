#include "app/Game.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/Autoplay.h"
#include "app/ContentDir.h"
#include "app/GameScene.h"
#include "core/GameController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/framework/Audio.h"
#include "platform/framework/Localization.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/render/Screen.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/Prefs.h"

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int) {
    g_interrupted = true;
}

int ContentFault(const std::string& message) {
    std::fprintf(stderr, "sinkhole: content error: %s\n", message.c_str());
    return 3;
}

// What a newcomer watching a headless run wants to see once a second.
std::string StatusLine(const TimeState& t) {
    std::string line = "t=" + std::to_string(std::lround(t.gameTime)) + "s";
    const GameController* game = GameController::instance.Get();
    if (game == nullptr) return line;
    line += " level " + std::to_string(game->currentLevel) + ", " + std::string(ToString(game->levelState));
    if (game->waitingForTap) return line + ", waiting for a tap";
    if (game->levelState == GameController::LevelState::Changing)
        return line + ", carried to the second playground";
    if (game->levelState == GameController::LevelState::GameNotActive) return line;
    int amount = game->levelState == GameController::LevelState::Second ? game->secondStageItemsAmount
                                                                        : game->firstStageItemsAmount;
    return line + ", " + std::to_string(game->currentItemsAbsorbed) + " of " + std::to_string(amount) +
           " absorbed";
}

// The frame loop; returns the exit code.
int Run(Engine& engine, const Options& options, const Autoplay* bot) {
    const double botLimit = options.maxSeconds.value_or(Options::DEFAULT_AUTOPLAY_SECONDS);
    for (;;) {
        const TimeState& t = engine.Clock();
        if (engine.QuitRequested() || g_interrupted) return 0;
        if (options.frames && static_cast<std::int64_t>(t.frameCount) >= *options.frames) return 0;
        if (options.seconds && t.realTime + 1e-9 >= *options.seconds) return 0;
        if (bot != nullptr && bot->Done()) {
            Debug::Log("Autoplay completed " + std::to_string(bot->LevelsCompleted()) + " levels in " +
                       std::to_string(t.realTime) + " s");
            return 0;
        }
        if (bot != nullptr && t.realTime >= botLimit) {
            Debug::LogError("Autoplay could not finish " + bot->Progress() + " within " +
                            std::to_string(botLimit) + " simulated seconds");
            return 1;
        }
        engine.Step();
        if (options.verbose && t.frameCount % 60 == 0) Debug::Log(StatusLine(t));
    }
}

}  // namespace

int RunGame(const Options& options) {
    std::filesystem::path folder = ResolveContentDir(options.contentDir);
    if (!std::filesystem::is_directory(folder))
        return ContentFault("content folder not found: " + folder.string());
    if (std::string error = Localization::Load(folder / Localization::FILE_NAME); !error.empty())
        return ContentFault(error);
    GameScene scene;
    {
        LoadedContent loaded = LoadGameContent(folder);
        if (!loaded.error.empty()) return ContentFault(loaded.error);
        scene.content = std::move(loaded.content);
    }
    if (options.seed) Random::InitState(*options.seed);

    auto store = KeyValueStore::Open(options.dataDir.value_or(DefaultDataDir()));
    Prefs::SetStore(store.get());
    GameSettings::Init();
    NullAudioBackend silence;
    Audio::SetBackend(&silence);
    Audio::SetMusicTracks(scene.content.musicTracks);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (!options.headless) Debug::LogWarning("There is no window yet: the game runs headless");
    Screen::SetResolution(options.width, options.height);
    Screen::SetDpi(options.dpi);
    int exitCode = 0;
    {
        Engine engine(std::make_unique<VirtualFrameClock>(1.0 / 60.0));
        ScriptedPointer& pointer = ScriptedPointer::Install();
        engine.LoadScene([&] { BuildGameScene(scene); });
        Autoplay* bot = nullptr;
        if (options.autoplay) {
            int levels = options.levels.value_or(scene.content.levels.LevelsAmount());
            bot = GameObject::Create("Autoplay")
                      ->AddComponent<Autoplay>(&pointer, scene.screens, levels,
                                               scene.content.hole.triggerRadius);
        }
        Debug::Log("Sinkhole started (" + std::to_string(options.width) + "x" +
                   std::to_string(options.height) + ", content " + folder.string() + ", data " +
                   store->Path().string() + ")");
        exitCode = Run(engine, options, bot);
        engine.SendApplicationQuit();
        Debug::Log("Sinkhole stopped after " + std::to_string(engine.Clock().frameCount) + " frames");
    }
    Audio::SetBackend(nullptr);
    Prefs::SetStore(nullptr);
    return exitCode;
}
