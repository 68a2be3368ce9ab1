#include "app/Game.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/Autoplay.h"
#include "app/ContactSheet.h"
#include "app/ContentDir.h"
#include "app/EndlessRunReminder.h"
#include "app/GameIcon.h"
#include "app/GameScene.h"
#include "app/ReflectedClasses.h"
#include "app/RunRecording.h"
#include "core/GameController.h"
#include "platform/audio/NullAudioBackend.h"
#include "platform/audio/sdl/SdlMixerBackend.h"
#include "platform/device/Device.h"
#include "platform/device/Http.h"
#include "platform/device/OperatorSettings.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/framework/Audio.h"
#include "platform/framework/Localization.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/input/sdl/SdlControls.h"
#include "platform/input/sdl/SdlPointer.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/Renderer3D.h"
#include "platform/render/window/Window.h"
#include "platform/sdk/analytics/AnalyticsClient.h"
#include "platform/sdk/analytics/EngineSessionStats.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/sdk/dialogs/NativeDialogs.h"
#include "platform/sdk/dialogs/sdl/SdlDialogPresenter.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/gl/UiRenderer.h"

namespace {

std::atomic<bool> g_interrupted{false};

void OnSignal(int) {
    g_interrupted = true;
}

int ContentFault(const std::string& message) {
    std::fprintf(stderr, "sinkhole: content error: %s\n", message.c_str());
    return 3;
}

// Binds a facility's global for as long as the run lasts, whichever way it ends.
template <class T, void (*Set)(T*)>
class Binding {
public:
    explicit Binding(T* value) { Set(value); }
    ~Binding() { Set(nullptr); }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
};
using PrefsBinding = Binding<KeyValueStore, &Prefs::SetStore>;
using AudioBinding = Binding<AudioBackend, &Audio::SetBackend>;
using HttpBinding = Binding<HttpClient, &Http::SetClient>;
using AnalyticsBinding = Binding<AnalyticsClient, &AnalyticsClient::SetCurrent>;

// What a newcomer watching a headless run wants to see, in the game's words.
std::string StatusLine(const TimeState& t) {
    std::string line = "t=" + std::to_string(std::lround(t.realTime)) + "s";
    const GameController* game = GameController::instance.Get();
    if (game == nullptr) return line;
    line += " level " + std::to_string(game->currentLevel) + ": ";
    using State = GameController::LevelState;
    if (game->waitingForTap) return line + "start menu, waiting for a tap";
    switch (game->levelState) {
        case State::Changing:
            return line + "carried along the path to the second stage";
        case State::GameNotActive:
            return line + "run over, waiting for the next start";
        case State::First:
        case State::Second:
            break;
    }
    const bool second = game->levelState == State::Second;
    const int amount = second ? game->secondStageItemsAmount : game->firstStageItemsAmount;
    return line + (second ? "second" : "first") + " stage, " + std::to_string(game->currentItemsAbsorbed) +
           " of " + std::to_string(amount) + " absorbed";
}

// The status line once a second of simulated time, however long the frames take.
class StatusLines {
public:
    void Frame(const TimeState& t) {
        if (t.realTime + 1e-9 < _due) return;
        Debug::Log(StatusLine(t));
        _due = std::floor(t.realTime + 1e-9) + 1;
    }

private:
    double _due = 1;
};

// How long the first frame took to show, counted from the process's start; then frames per second and what
// the last frame drew, once a second of real time.
class FrameStats {
public:
    void Frame(Engine& engine) {
        if (engine.Clock().frameCount == 1) {
            char line[160];
            std::snprintf(
                line, sizeof line,
                "stats: first frame %.1f ms after the program started, %ld ms after the process did "
                "(to its 10 ms ticks, the loading of libraries included)",
                SecondsSinceProgramStart() * 1000, std::lround(SecondsSinceProcessStart() * 1000));
            Debug::Log(line);
        }
        ++_frames;
        double now = engine.Clock().realTime;
        if (now - _since < 1.0) return;
        const Renderer3D* scene = engine.FindSystem<Renderer3D>();
        const UiRenderer* ui = engine.FindSystem<UiRenderer>();
        RenderStats drawn = scene != nullptr ? scene->LastFrameStats() : RenderStats{};
        int uiCalls = ui != nullptr ? ui->LastFrame().drawCalls : 0;
        Debug::Log("stats: " + std::to_string(std::lround(_frames / (now - _since))) + " fps, " +
                   std::to_string(drawn.drawCalls) + " scene draw calls (" +
                   std::to_string(drawn.materialMeshPairs) + " material-mesh pairs, " +
                   std::to_string(drawn.shadowPasses) + " shadow pass), " + std::to_string(uiCalls) +
                   " interface draw calls, " + std::to_string(drawn.triangles) + " triangles");
        _frames = 0;
        _since = now;
    }

private:
    int _frames = 0;
    double _since = 0;
};

// The exit code when the run is over before the next frame: asked to quit, out of frames or time, or the
// bot done or out of time.
std::optional<int> RunOver(const Engine& engine, const Options& options, const Autoplay* bot) {
    const TimeState& t = engine.Clock();
    if (engine.QuitRequested() || g_interrupted) return 0;
    if (options.frames && static_cast<std::int64_t>(t.frameCount) >= *options.frames) return 0;
    if (options.seconds && t.realTime + 1e-9 >= *options.seconds) return 0;
    if (bot == nullptr) return std::nullopt;
    if (bot->Done()) {
        const Autoplay::Seen& met = bot->Met();
        Debug::Log("Autoplay completed " + std::to_string(bot->LevelsCompleted()) + " levels in " +
                   std::to_string(t.realTime) + " s; saw " + std::to_string(met.interstitials) +
                   " interstitials, " + std::to_string(met.revives) + " revives, " +
                   std::to_string(met.rewardedAds) + " rewarded ads");
        return 0;
    }
    const double botLimit = options.maxSeconds.value_or(Options::DEFAULT_AUTOPLAY_SECONDS);
    if (t.realTime >= botLimit) {
        Debug::LogError("Autoplay could not finish " + bot->Progress() + " within " +
                        std::to_string(botLimit) + " simulated seconds");
        return 1;
    }
    return std::nullopt;
}

// The frame loop; returns the exit code.
int RunFrames(Engine& engine, const Options& options, const Autoplay* bot, Window* window,
              SdlMixerBackend* sound) {
    FrameStats stats;
    StatusLines status;
    std::optional<EndlessRunReminder> reminder;
    if (window == nullptr && !options.frames && !options.seconds && !options.autoplay) {
        Debug::Log(EndlessRunReminder::Text(0));
        reminder.emplace(EndlessRunReminder::Clock::now());
    }
    for (;;) {
        if (std::optional<int> exitCode = RunOver(engine, options, bot)) return *exitCode;
        const TimeState& t = engine.Clock();
        const bool capturing =
            options.screenshot && static_cast<std::int64_t>(t.frameCount) + 1 == options.screenshotFrame;
        if (capturing) window->RequestCapture(*options.screenshot);
        engine.Step();
        if (sound != nullptr && t.frameCount == 1) sound->Open();
        if (capturing) {
            if (window->Capture() != Window::CaptureState::Saved) return 1;
            Debug::Log("Saved frame " + std::to_string(t.frameCount) + " to " + options.screenshot->string());
            return 0;
        }
        // A minimised or unfocused window holds the sound, and gets no vsync to wait on: don't spin a core.
        const bool paused = window != nullptr && window->ApplicationPaused();
        if (sound != nullptr) sound->SetPaused(paused || Audio::Paused());
        if (paused && !options.screenshot) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (options.verbose) status.Frame(t);
        if (options.stats) stats.Frame(engine);
        if (reminder)
            if (std::optional<std::string> line =
                    reminder->Due(EndlessRunReminder::Clock::now(), t.frameCount))
                Debug::Log(*line);
    }
}

// The localisation into its facility, the operator settings (with the command line's overrides) into
// theirs and the rest of the content folder into the scene, checked; returns the fault, or nothing.
std::string LoadContent(const Options& options, const std::filesystem::path& folder, GameScene& scene) {
    if (!std::filesystem::is_directory(folder)) return "content folder not found: " + folder.string();
    const std::string language = options.language.value_or(Localization::SystemLanguage());
    if (std::string error = Localization::Load(folder / Localization::FILE_NAME, language); !error.empty())
        return error;
    ParsedOperatorSettings settings = LoadOperatorSettings(folder);
    if (!settings.error.empty()) return settings.error;
    ApplySettings(settings.settings, options.settings);
    OperatorSettings::SetCurrent(std::move(settings.settings));
    LoadedContent loaded = LoadGameContent(folder);
    if (!loaded.error.empty()) return loaded.error;
    scene.content = std::move(loaded.content);
    return {};
}

// Where a player's window was left, kept in the store between runs.
constexpr std::string_view WINDOW_X_KEY = "window_x";
constexpr std::string_view WINDOW_Y_KEY = "window_y";
constexpr std::string_view WINDOW_WIDTH_KEY = "window_width";
constexpr std::string_view WINDOW_HEIGHT_KEY = "window_height";
constexpr std::string_view WINDOW_FULLSCREEN_KEY = "window_fullscreen";
constexpr int MIN_REMEMBERED_SIDE = 160;
constexpr int MAX_REMEMBERED_SIDE = 16384;

// A player's window opens where, as large and as full-screen as it was left; a size on the command line
// wins. Screenshots always take the asked-for or default size, centred.
WindowSettings WindowToOpen(const Options& options) {
    WindowSettings settings;
    // The contact sheet draws each playground in a window of its own fixed size.
    if (options.contactSheet) return {ContactSheetLayout::RENDER_WIDTH, ContactSheetLayout::RENDER_HEIGHT};
    if (!options.screenshot) {
        auto side = [](std::string_view key, int fallback) {
            return std::clamp(Prefs::GetInt(key, fallback), MIN_REMEMBERED_SIDE, MAX_REMEMBERED_SIDE);
        };
        settings.width = side(WINDOW_WIDTH_KEY, settings.width);
        settings.height = side(WINDOW_HEIGHT_KEY, settings.height);
        if (Prefs::HasKey(WINDOW_X_KEY) && Prefs::HasKey(WINDOW_Y_KEY)) {
            settings.x = Prefs::GetInt(WINDOW_X_KEY);
            settings.y = Prefs::GetInt(WINDOW_Y_KEY);
        }
        settings.fullscreen = Prefs::GetInt(WINDOW_FULLSCREEN_KEY, 0) != 0;
    }
    if (options.width) settings.width = *options.width;
    if (options.height) settings.height = *options.height;
    settings.vsync = !options.noVsync;
    return settings;
}

void RememberWindow(const Window& window) {
    const WindowPlacement placement = window.Placement();
    Prefs::SetInt(WINDOW_X_KEY, placement.x);
    Prefs::SetInt(WINDOW_Y_KEY, placement.y);
    Prefs::SetInt(WINDOW_WIDTH_KEY, placement.width);
    Prefs::SetInt(WINDOW_HEIGHT_KEY, placement.height);
    Prefs::SetInt(WINDOW_FULLSCREEN_KEY, placement.fullscreen ? 1 : 0);
}

// The window unless the run is headless; none either when it cannot open, and then the game runs headless
// unless a screenshot was asked for.
std::unique_ptr<Window> OpenWindow(const Options& options) {
    if (options.headless) return nullptr;
    auto window = std::make_unique<Window>();
    if (window->Open(WindowToOpen(options))) {
        constexpr int ICON_SIZE = 64;
        window->SetIcon(DrawGameIcon(ICON_SIZE), ICON_SIZE);
        return window;
    }
    if (!options.screenshot && !options.contactSheet)
        Debug::LogWarning("No window could be opened: the game runs headless");
    return nullptr;
}

// A window sizes the screen itself and asks its display for the density; headless, the options or the
// defaults do.
void SetUpScreen(const Options& options, bool windowed) {
    if (!windowed) {
        Screen::SetResolution(options.width.value_or(Screen::DEFAULT_WIDTH),
                              options.height.value_or(Screen::DEFAULT_HEIGHT));
    }
    if (options.dpi)
        Screen::SetDpi(*options.dpi);
    else if (!windowed)
        Screen::SetDpi(Screen::DEFAULT_DPI);
}

// Sound only where a person listens: a window, not a screenshot.
std::unique_ptr<SdlMixerBackend> MakeSound(const Options& options, bool windowed) {
    if (!windowed || options.screenshot || options.contactSheet) return nullptr;
    return std::make_unique<SdlMixerBackend>();
}

// A person at the window plays in real time; headless runs, screenshots and tests get a fixed 60 frames a
// second, so they come out the same every time.
bool VirtualFrames(const Options& options, bool windowed) {
    return (!windowed || options.screenshot) && !options.realtime;
}

// A window that does not wait for the display (its driver refuses vsync, or --no-vsync) would show frames
// as fast as the processor makes them: it is paced to the display's refresh rate instead.
std::unique_ptr<FrameClock> MakeClock(const Options& options, const Window* window) {
    if (window != nullptr && !options.screenshot) {
        if (window->Vsynced()) return std::make_unique<SteadyFrameClock>();
        const int rate = window->RefreshRate();
        Debug::Log("Frames: paced to " + std::to_string(rate) + " a second, as showing one does not wait for "
                   "the display");
        return std::make_unique<PacedFrameClock>(1.0 / rate);
    }
    if (options.realtime) return std::make_unique<PacedFrameClock>(1.0 / 60.0);
    return std::make_unique<VirtualFrameClock>(1.0 / 60.0);
}

// On virtual frames the time of day starts at the real time and advances with the frames, as in a recorded
// run: whatever counts wall-clock seconds (ad pacing, the rate-us delay) meets them as a player would,
// however fast the frames come.
class FrameWallClock {
public:
    explicit FrameWallClock(bool follow) : _follow(follow) {
        if (_follow) WallClock::FollowFrames(std::chrono::system_clock::now());
    }
    ~FrameWallClock() {
        if (_follow) WallClock::Reset();
    }
    FrameWallClock(const FrameWallClock&) = delete;
    FrameWallClock& operator=(const FrameWallClock&) = delete;

private:
    bool _follow;
};

// What drives the pointer: the autoplay bot or a headless run's script, else the mouse and touch, with the
// keyboard and game controllers beside them. Returns the script, if any.
ScriptedPointer* ConnectPointer(const Options& options, bool windowed) {
    if (options.autoplay || !windowed) return &ScriptedPointer::Install();
    Input::SetSource(std::make_unique<SdlPointer>());
    Input::SetControlSource(std::make_unique<SdlControls>());
    return nullptr;
}

// Dialogs are the desktop's own in a window; scripted answers take their place headless, for the bot, or
// when the command line gives them.
std::unique_ptr<DialogPresenter> MakeDialogPresenter(const Options& options, bool windowed) {
    if (windowed && !options.autoplay && !options.dialogAnswers)
        return std::make_unique<SdlDialogPresenter>();
    return std::make_unique<ScriptedDialogPresenter>(
        options.dialogAnswers.value_or(std::vector<std::string>{}));
}

Autoplay* StartAutoplay(const Options& options, const GameScene& scene, ScriptedPointer* script) {
    if (!options.autoplay) return nullptr;
    int levels = options.levels.value_or(scene.content.levels.LevelsAmount());
    return GameObject::Create("Autoplay")
        ->AddComponent<Autoplay>(script, scene.screens, levels, scene.content.hole.triggerRadius,
                                 options.revive);
}

// Where a run reads and keeps its data.
struct RunPlaces {
    std::filesystem::path content;
    std::filesystem::path data;
};

AnalyticsClient::Setup AnalyticsSetup(const std::filesystem::path& dataDir, HttpClient& http) {
    const OperatorSettings& settings = OperatorSettings::Current();
    AnalyticsClient::Setup setup;
    setup.dataDir = dataDir;
    setup.remoteConfigUrl = settings.remoteConfigUrl;
    setup.collectorUrl = settings.analyticsCollectorUrl;
    setup.appIdentifier = settings.appIdentifier;
    setup.version = SINKHOLE_VERSION;
    setup.http = &http;
    return setup;
}

// What is in flight gets a second in all to finish and is then cancelled. It runs before the scene's
// components go, so that no answer still owed reaches a destroyed component.
void StopOutsideServices() {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(HttpClient::EXIT_DRAIN_SECONDS));
    if (AnalyticsClient* analytics = AnalyticsClient::Current()) analytics->Shutdown(deadline);
    if (HttpClient* http = Http::Client())
        http->Shutdown(std::max(
            0.0, std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count()));
    Device::WaitForAnswers();
}

// Builds the scene in a new engine, runs the frames and shuts the engine down; returns the exit code.
int PlayScene(const Options& options, GameScene& scene, const RunPlaces& places, Window* window,
              RunRecording& recording) {
    // The sound outlives the engine, whose objects may still stop sounds as they go.
    NullAudioBackend silence;
    std::unique_ptr<SdlMixerBackend> sound;
    AudioBinding audio(&silence);
    Engine engine(recording.Clock(MakeClock(options, window)));
    if (window != nullptr) {
        engine.System<Renderer3D>();
        engine.System<UiRenderer>().SetFonts(scene.content.fonts);
        AttachWindow(engine, window);
    }
    ScriptedPointer* script =
        recording.ConnectPointer() ? nullptr : ConnectPointer(options, window != nullptr);
    // The sound device opens on a thread of its own once the first frame is shown: SDL's set-up calls are
    // not safe from two threads at once, and the opening and the making of the sounds would share the
    // processor with the first frame. Music asked for meanwhile starts once the device is open.
    sound = MakeSound(options, window != nullptr);
    if (sound != nullptr) Audio::SetBackend(sound.get());
    Audio::SetMusicTracks(scene.content.musicTracks);
    engine.System<NativeDialogSystem>().SetPresenter(MakeDialogPresenter(options, window != nullptr));
    engine.LoadScene([&] { BuildGameScene(scene); });
    EngineSessionStats::Install();
    const Autoplay* bot = StartAutoplay(options, scene, script);
    Debug::Log("Sinkhole started (" + std::to_string(Screen::Width()) + "x" +
               std::to_string(Screen::Height()) + (window != nullptr ? ", windowed" : ", headless") +
               ", content " + places.content.string() + ", data " + places.data.string() + ")");
    const int exitCode = RunFrames(engine, options, bot, window, sound.get());
    recording.Capture(*Prefs::Store());
    engine.SendApplicationQuit();
    StopOutsideServices();
    Debug::Log("Sinkhole stopped after " + std::to_string(engine.Clock().frameCount) + " frames");
    return exitCode;
}

}  // namespace

std::uint64_t RunSeed(const Options& options, bool windowed) {
    if (options.seed) return *options.seed;
    const bool playersRun = windowed && !options.autoplay && !options.screenshot && !options.contactSheet;
    return playersRun ? Random::SystemSeed() : Random::DEFAULT_SEED;
}

int RunGame(const Options& given) {
    RegisterReflectedClasses();
    Options options = given;
    RunRecording recording;
    if (std::string fault = recording.Prepare(options); !fault.empty()) {
        std::fprintf(stderr, "sinkhole: %s\n", fault.c_str());
        // A replay file is input like content; a recording that cannot be written is a plain failure.
        return options.replay ? 3 : 1;
    }
    // With no display a window would be drawn offscreen for nobody, its dialogs waiting for ever.
    if (!options.headless && !options.screenshot && !options.contactSheet && !Window::DisplayFound()) {
        std::fprintf(stderr,
                     "sinkhole: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "Run it headless with --headless (add --autoplay to let the bot play a level, "
                     "--frames N or --seconds S to end it), or draw offscreen with --screenshot FILE or "
                     "--contact-sheet FILE.\n");
        return 1;
    }
    const std::filesystem::path folder = ResolveContentDir(options.contentDir);
    GameScene scene;
    if (std::string fault = LoadContent(options, folder, scene); !fault.empty()) return ContentFault(fault);
    scene.developerRow = options.dev;

    const std::filesystem::path dataDir = options.dataDir.value_or(DefaultDataDir());
    // The contact sheet walks through every level: that progress is not the player's.
    auto store = options.contactSheet ? KeyValueStore::InMemory() : KeyValueStore::Open(dataDir);
    PrefsBinding prefs(store.get());
    GameSettings::Init();
    ConsentPlugin::SetRunAnswers(options.consent);

    // The window opens first: the drawing systems need its GL context.
    std::unique_ptr<Window> window = OpenWindow(options);
    if ((options.screenshot || options.contactSheet) && window == nullptr) return 1;
    SetUpScreen(options, window != nullptr);
    options.seed = RunSeed(options, window != nullptr);
    Random::InitState(*options.seed);
    if (!given.seed && *options.seed != Random::DEFAULT_SEED)
        Debug::Log("Random seed " + std::to_string(*options.seed) + " (--seed replays it)");
    // A recording or a replay sets the clock of its own from here.
    FrameWallClock wallClock(VirtualFrames(options, window != nullptr));
    recording.Begin(options, folder, *store);
    // The sheet only draws the levels: no outside service runs, so none can answer into its scenes.
    if (options.contactSheet) return DrawContactSheet(scene, *window, *options.contactSheet);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    Device::SetOffline(options.offline);
    Device::SetPersistentDataPath(dataDir);
    HttpClient http;
    HttpBinding httpBinding(&http);
    AnalyticsClient analytics(AnalyticsSetup(dataDir, http));
    AnalyticsBinding analyticsBinding(&analytics);
    const int exitCode = PlayScene(options, scene, {folder, store->Path()}, window.get(), recording);
    if (window != nullptr && !options.screenshot) RememberWindow(*window);
    return recording.End(exitCode);
}
