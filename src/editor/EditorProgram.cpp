/*
 * Runs the level editor from the command line, in a window or from a recorded script without one.
 * RunEditCommand reads the words, loads the content and the levels, and sets up a store in memory;
 * EditorProgram then steps the engine frame by frame. Each frame's input goes either to the
 * editing session or, during a play-test, to the game itself. Edits reach the scene through
 * ShowLevel, which copies the edited document into the scene's content and reloads the level. A
 * bot check runs beside the loop, which polls it for its result.
 */
#include "editor/EditorProgram.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "app/ContentDir.h"
#include "app/GameScene.h"
#include "app/LevelsCheck.h"
#include "app/ReflectedClasses.h"
#include "core/GameController.h"
#include "core/LevelController.h"
#include "editor/EditorOverlay.h"
#include "editor/EditorScript.h"
#include "platform/device/OperatorSettings.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Transform.h"
#include "platform/framework/Localization.h"
#include "platform/input/Input.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/input/sdl/SdlControls.h"
#include "platform/input/sdl/SdlPointer.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/Renderer3D.h"
#include "platform/render/window/Window.h"
#include "platform/sdk/consent/ConsentPlugin.h"
#include "platform/sdk/dialogs/NativeDialogs.h"
#include "platform/sdk/dialogs/sdl/SdlDialogPresenter.h"
#include "platform/storage/GameSettings.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/Prefs.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/gl/UiRenderer.h"

namespace {

// An empty optional means the word was not given. answersGiven makes Run use the scripted dialog
// answers even in a live window.
struct EditOptions {
    std::optional<int> level;
    std::filesystem::path content;
    std::optional<std::filesystem::path> record;
    std::optional<std::filesystem::path> replay;
    std::optional<std::filesystem::path> screenshot;  // the last frame of a replay, drawn in a window
    std::vector<std::string> dialogAnswers;
    bool answersGiven = false;
    int width = 1280;
    int height = 720;
};

// Returns an empty text on success, else the fault to print. On a fault the options may be partly
// filled, so the caller has to stop.
std::string ParseEditOptions(const std::vector<std::string>& words, EditOptions& options) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Takes the following word and moves the loop past it. A word starting with "--" is not
        // taken as a value, so "--record --replay x" is reported as --record lacking one.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= words.size() || words[i + 1].starts_with("--")) return std::nullopt;
            return words[++i];
        };
        // The whole word has to be a number: "12x" stops at the x and is refused. An empty word
        // reads as 0, which the callers' minimums refuse. On failure `into` keeps its value.
        auto number = [&](int& into, int min, int max) {
            std::optional<std::string> text = value();
            char* end = nullptr;
            const long n = text ? std::strtol(text->c_str(), &end, 10) : 0;
            if (!text || end == nullptr || *end != '\0' || n < min || n > max) return false;
            into = static_cast<int>(n);
            return true;
        };
        if (word == "--level") {
            int n = 0;
            if (!number(n, 1, 100000)) return "--level takes a level number from 1";
            options.level = n;
        } else if (word == "--width") {
            if (!number(options.width, 320, 16384)) return "--width takes pixels, 320 to 16384";
        } else if (word == "--height") {
            if (!number(options.height, 240, 16384)) return "--height takes pixels, 240 to 16384";
        } else if (word == "--content" || word == "--record" || word == "--replay" || word == "--screenshot" ||
                   word == "--dialog-answers") {
            std::optional<std::string> text = value();
            if (!text || text->empty()) return word + " takes a value";
            if (word == "--content") options.content = *text;
            if (word == "--record") options.record = *text;
            if (word == "--replay") options.replay = *text;
            if (word == "--screenshot") options.screenshot = *text;
            if (word == "--dialog-answers") {
                options.answersGiven = true;
                // Splits at commas and keeps empty parts: "Save,,Cancel" gives three answers. The
                // <= lets a trailing comma add an empty last one, so "Save," gives two.
                for (size_t from = 0; from <= text->size();) {
                    const size_t comma = std::min(text->find(',', from), text->size());
                    options.dialogAnswers.push_back(text->substr(from, comma - from));
                    from = comma + 1;
                }
            }
        } else {
            return "unknown word " + word;
        }
    }
    // The picture is requested with a script's last frame, and live input has no such frame.
    if (options.screenshot && !options.replay) return "--screenshot draws the end of a --replay";
    return {};
}

// The editor's keys and pointer in a window, from SDL's events as they arrive.
class SdlEditorInput {
public:
    // A watch sees events as they are queued, so this reads along without taking them from the
    // game's own input.
    SdlEditorInput() { SDL_AddEventWatch(&SdlEditorInput::OnEvent, this); }
    ~SdlEditorInput() { SDL_DelEventWatch(&SdlEditorInput::OnEvent, this); }
    // SDL holds this object's address until the destructor removes the watch, so a copy or a move
    // would break the pairing.
    SdlEditorInput(const SdlEditorInput&) = delete;
    SdlEditorInput& operator=(const SdlEditorInput&) = delete;

    // What happened since the last frame.
    EditorInput Take() {
        // Keys and the close request are handed out once. The pointer, the button and Shift stay
        // as they are, so a button held still is reported as held in later frames without new
        // events.
        EditorInput frame = _input;
        _input.keys.clear();
        _input.closeRequested = false;
        return frame;
    }

private:
    static int OnEvent(void* self, SDL_Event* event) {
        static_cast<SdlEditorInput*>(self)->Handle(*event);
        return 0;
    }
    void Handle(const SDL_Event& e) {
        const bool shift = (SDL_GetModState() & KMOD_SHIFT) != 0;
        switch (e.type) {
            case SDL_KEYDOWN:
                // Holding a key acts once, except Backspace, which goes on erasing typed text.
                if (e.key.repeat != 0 && e.key.keysym.sym != SDLK_BACKSPACE) break;
                // Keys travel by SDL's name for them; PlayTestFrame looks for "Escape" and "F5".
                _input.keys.push_back({SDL_GetKeyName(e.key.keysym.sym), (e.key.keysym.mod & KMOD_CTRL) != 0,
                                       (e.key.keysym.mod & KMOD_SHIFT) != 0});
                break;
            case SDL_MOUSEMOTION:
                Point(e.motion.windowID, e.motion.x, e.motion.y);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                // The press carries its own position, so it does not depend on a motion event
                // having come before it.
                Point(e.button.windowID, e.button.x, e.button.y);
                _input.held = e.type == SDL_MOUSEBUTTONDOWN;
                // Shift is read at the press and at the release only; pressing it in mid-drag
                // changes nothing until the button goes up.
                _input.shift = shift;
                // Keep the drag while the button is held outside the window.
                SDL_CaptureMouse(_input.held ? SDL_TRUE : SDL_FALSE);
                break;
            case SDL_QUIT:
                _input.closeRequested = true;
                break;
            default:
                break;
        }
    }
    // Window units, y down, into screen pixels from the bottom left.
    void Point(Uint32 windowId, int x, int y) {
        int width = 0, height = 0;
        if (SDL_Window* window = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(window, &width, &height);
        // Window units and pixels differ on high-density displays. With a 1280 x 720 window drawn
        // at 2560 x 1440, the point (100, 20) becomes (200, 1400). An unknown window gives a scale
        // of 1.
        const float sx = width > 0 ? static_cast<float>(Screen::Width()) / width : 1;
        const float sy = height > 0 ? static_cast<float>(Screen::Height()) / height : 1;
        _input.pointer = {x * sx, Screen::Height() - y * sy};
    }

    EditorInput _input;
};

// The game's keys and pads while a level is play-tested, without Esc, which brings the editor back.
class PlayTestControls final : public ControlSource {
public:
    // A null inner source is allowed and gives empty frames.
    explicit PlayTestControls(std::unique_ptr<ControlSource> inner) : _inner(std::move(inner)) {}
    ControlFrame Poll() override {
        ControlFrame frame = _inner ? _inner->Poll() : ControlFrame{};
        frame.back = false;
        return frame;
    }

private:
    std::unique_ptr<ControlSource> _inner;
};

// The bot's check of one level, played in a process of its own on a copy of the content with the edited
// levels in it, so that the editor's window goes on meanwhile.
class BotCheck {
public:
    // Call only when Running() is false: replacing the future of a check still going would block
    // until that check ends.
    void Start(const LevelEditor& editor, const std::filesystem::path& content) {
        // The process id in the name keeps two editors running at once out of each other's folder.
        const std::filesystem::path scratch =
            std::filesystem::temp_directory_path() / ("sinkhole-edit-" + std::to_string(getpid()));
        // The levels are turned into text here, on the calling thread. The task works on copies
        // alone, so editing can go on while it runs.
        const std::string levels = LevelsText(editor.Document());
        const int level = editor.LevelIndex() + 1;
        _level = level;
        _result = std::async(std::launch::async, [=] {
            // Each call overwrites the error, so the test below is about the copy.
            std::error_code error;
            std::filesystem::remove_all(scratch, error);
            std::filesystem::create_directories(scratch, error);
            std::filesystem::copy(content, scratch / "content", std::filesystem::copy_options::recursive, error);
            if (error) return LevelPlay{false, 0, "cannot copy the content: " + error.message()};
            // The stream is a temporary, closed at the end of this statement, so the file is
            // complete before PlayOneLevel reads it.
            std::ofstream(scratch / "content" / "levels.json", std::ios::trunc) << levels;
            LevelPlay play = PlayOneLevel(level, scratch, scratch / "content");
            std::filesystem::remove_all(scratch, error);
            return play;
        });
    }
    // True from Start until Finished has handed over the result, not merely while the bot plays.
    bool Running() const { return _result.valid(); }
    // The line to show once the check is over.
    std::optional<std::string> Finished() {
        // A wait of zero seconds only asks, so the frame loop is not held up.
        if (!_result.valid() || _result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return std::nullopt;
        // get() empties the future: the line is returned once, and Running() turns false. A long
        // problem text is cut to fit the buffer.
        const LevelPlay play = _result.get();
        char line[200];
        if (play.passed)
            std::snprintf(line, sizeof line, "Bot check of level %d: pass, cleared in %.1f s", _level, play.seconds);
        else
            std::snprintf(line, sizeof line, "Bot check of level %d: fail: %s", _level, play.problem.c_str());
        return std::string(line);
    }
    // Blocks until the check is over but leaves the result for Finished to collect.
    void Wait() {
        if (_result.valid()) _result.wait();
    }

private:
    std::future<LevelPlay> _result;
    int _level = 0;
};

enum class Mode { Editing, PlayTesting };

// Holds the editor and the scene by reference, so both have to outlive it. The options are its own
// copy.
class EditorProgram {
public:
    EditorProgram(EditOptions options, LevelEditor& editor, GameScene& scene)
        : _options(std::move(options)), _editor(editor), _scene(scene), _session(editor) {}

    // Returns the exit code: 0 for a normal end, 1 when the recording or the screenshot could not
    // be written. A null window means no drawing, a null script means live input.
    int Run(Window* window, const EditorScript* script) {
        // Live editing follows real time. Otherwise each frame counts as a sixtieth of a second,
        // so a replay takes the same steps on a slow machine as on a fast one.
        Engine engine(window != nullptr && script == nullptr ? std::unique_ptr<FrameClock>(new SteadyFrameClock())
                                                             : std::make_unique<VirtualFrameClock>(1.0 / 60.0));
        if (window != nullptr) {
            engine.System<Renderer3D>();
            engine.System<UiRenderer>().SetFonts(_scene.content.fonts);
            AttachWindow(engine, window);
        }
        // With a script or given answers nobody is there to click, so dialogs take their answers
        // from the list.
        const bool scripted = script != nullptr || _options.answersGiven;
        engine.System<NativeDialogSystem>().SetPresenter(
            window != nullptr && !scripted ? std::unique_ptr<DialogPresenter>(new SdlDialogPresenter())
                                           : std::make_unique<ScriptedDialogPresenter>(_options.dialogAnswers));
        ScriptedPointer* pointer = nullptr;
        std::unique_ptr<SdlEditorInput> sdlInput;
        // Live input feeds two readers: the game's pointer and controls, and the editor's own
        // event watch. In the other case a scripted pointer stands in, and PlayTestFrame drives
        // it.
        if (window != nullptr && script == nullptr) {
            Input::SetSource(std::make_unique<SdlPointer>());
            Input::SetControlSource(std::make_unique<PlayTestControls>(std::make_unique<SdlControls>()));
            sdlInput = std::make_unique<SdlEditorInput>();
        } else {
            pointer = &ScriptedPointer::Install();
        }
        engine.LoadScene([&] { BuildGameScene(_scene); });
        engine.Step();
        // Collected before the overlay exists, so that its canvas is not in the list and stays out
        // of the switching between editing and play-testing.
        _gameCanvases = engine.FindObjectsOfType<Canvas>();
        for (Canvas* canvas : _gameCanvases) canvas->gameObject().SetActive(false);
        _overlay = std::make_unique<EditorOverlay>();
        ShowLevel();

        EditorScriptWriter recorder;
        // The screen size goes into the recording because the pointer positions are in pixels and
        // mean something only at that size.
        if (_options.record && !recorder.Open(*_options.record, Screen::Width(), Screen::Height())) {
            Debug::LogError("Cannot write the recording " + _options.record->string());
            return 1;
        }
        size_t next = 0;
        for (;;) {
            EditorInput input;
            if (script != nullptr) {
                if (next >= script->frames.size()) break;
                input = script->frames[next++];
                // Asked for before the last frame is handled and stepped, so that this frame is
                // the one captured.
                if (next == script->frames.size() && window != nullptr && _options.screenshot)
                    window->RequestCapture(*_options.screenshot);
            } else if (sdlInput) {
                input = sdlInput->Take();
            }
            // Recorded before it is handled, so the frame that closes the editor is in the
            // recording too.
            if (_options.record) recorder.Frame(input);
            if (_mode == Mode::PlayTesting)
                PlayTestFrame(input, pointer);
            else if (!EditFrame(input))
                break;
            // Polled in both modes. The line is logged here because EditFrame logs only status
            // changes that happen within its own frame; the overlay shows it from the next editing
            // frame on.
            if (std::optional<std::string> line = _check.Finished()) {
                Debug::Log(*line);
                _session.SetStatus(*line);
            }
            engine.Step();
            // An idle window in the background rests between frames instead of using a whole core.
            if (window != nullptr && script == nullptr && window->ApplicationPaused())
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        if (window != nullptr && _options.screenshot) {
            if (window->Capture() != Window::CaptureState::Saved) return 1;
            Debug::Log("Saved the editor's last frame to " + _options.screenshot->string());
        }
        // Changes the user chose to discard need no warning.
        if (_editor.Unsaved() && !_discarded) Debug::LogWarning("The editor stopped with changes that were not saved");
        // Lets a check still under way finish, so that its result gets into the log before the
        // program ends.
        _check.Wait();
        if (std::optional<std::string> line = _check.Finished()) Debug::Log(*line);
        engine.SendApplicationQuit();
        return 0;
    }

private:
    // One frame of editing; false when the editor is to close.
    bool EditFrame(const EditorInput& input) {
        // Built anew each frame, so a resized window takes effect at once. The session, the
        // overlay and the camera get the same layout, which keeps clicks, marks and the drawn
        // level in line.
        const EditorLayout layout(Vector2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())));
        // Taken before the session handles the input, to tell afterwards whether this frame
        // changed anything.
        const std::uint64_t revision = _editor.Revision();
        const int level = _editor.LevelIndex();
        const std::string status = _session.Status();
        switch (_session.Frame(input, layout)) {
            case EditorRequest::PlayTest:
                // Returns at once: the overlay is hidden now, and the camera is left to the game.
                StartPlayTest();
                return true;
            case EditorRequest::BotCheck:
                // A second request during a check is ignored, because Start must not replace a
                // running one.
                if (_check.Running()) break;
                _check.Start(_editor, _options.content);
                _session.SetStatus("Bot check of level " + std::to_string(_editor.LevelIndex() + 1) + " running ...");
                break;
            case EditorRequest::Close:
                // The question is already on the screen; asking to close again must not open a
                // second dialog.
                if (_closing) break;
                if (!_editor.Unsaved()) return false;
                AskBeforeClosing();
                break;
            case EditorRequest::None:
                break;
        }
        // Set by the dialog's buttons, which may be answered many frames after the question, so it
        // is looked at every editing frame.
        if (_closeNow) return false;
        if (_session.Status() != status && !_session.Status().empty()) Debug::Log(_session.Status());
        // Reloading rebuilds the level, so it is done only when the document or the chosen level
        // changed, not for a mere selection or mouse move.
        if (_editor.Revision() != revision || _editor.LevelIndex() != level) ShowLevel();
        _overlay->Show(_editor, _session, layout);
        LookDown(layout);
        return true;
    }

    // Shows the question and returns; the loop goes on meanwhile. Each answer, and dismissing the
    // dialog, clears _closing, without which later close requests would be ignored.
    void AskBeforeClosing() {
        _closing = true;
        NativeDialog dialog("Unsaved changes", "Save the changes to " + _editor.File().string() + "?");
        dialog.AddButton("Save", [this] {
            _closing = false;
            const std::string fault = _editor.Save();
            _session.SetStatus(fault.empty() ? "Saved " + _editor.File().string() : fault);
            Debug::Log(_session.Status());
            // A failed save keeps the editor open, with the fault in the status line, so the
            // changes are not lost.
            _closeNow = fault.empty();
        });
        dialog.AddButton("Discard", [this] {
            _closing = false;
            _closeNow = true;
            _discarded = true;
            Debug::Log("The changes were discarded");
        });
        dialog.AddButton("Cancel", [this] { _closing = false; });
        dialog.SetDismissCallback([this] { _closing = false; });
        dialog.Show();
    }

    // The level number is written to the store in memory that RunEditCommand set up, so the
    // player's own progress is untouched.
    void StartPlayTest() {
        _mode = Mode::PlayTesting;
        _overlay->SetVisible(false);
        for (Canvas* canvas : _gameCanvases) canvas->gameObject().SetActive(true);
        // From the level's start menu, as a player meets it.
        GameSettings::SetInt("current level", _editor.LevelIndex() + 1);
        if (GameController* game = GameController::instance.Get()) game->StartGame();
        Debug::Log("Play-testing level " + std::to_string(_editor.LevelIndex() + 1) + "; Esc comes back");
    }

    void PlayTestFrame(const EditorInput& input, ScriptedPointer* pointer) {
        // Esc is looked for among the editor's keys, since PlayTestControls hides it from the
        // game.
        const bool back = std::any_of(input.keys.begin(), input.keys.end(),
                                      [](const EditorKey& key) { return key.name == "Escape" || key.name == "F5"; });
        // Null with live input, where the game reads the mouse itself. A script gives only whether
        // the button is held, so comparing with the last frame yields the press, the release and
        // the moves between.
        if (pointer != nullptr) {
            // A script's pointer plays the game through the same pointer a player's does.
            if (input.held && !_playHeld) pointer->Press(input.pointer);
            else if (!input.held && _playHeld) pointer->Release();
            else if (input.held) pointer->MoveTo(input.pointer, 1);
            _playHeld = input.held;
        }
        if (!back) return;
        // Leaving in mid-press would keep the game's pointer down into the next play-test.
        if (pointer != nullptr && _playHeld) pointer->Release();
        _playHeld = false;
        _mode = Mode::Editing;
        for (Canvas* canvas : _gameCanvases) canvas->gameObject().SetActive(false);
        _overlay->SetVisible(true);
        // Reloads the level from the document, which undoes what playing did to it.
        ShowLevel();
        Debug::Log("Back in the editor");
    }

    // The level as edited, placed in the scene; the rest of the scene stays as it is.
    void ShowLevel() {
        // All levels are replaced, not only the shown one, so the scene's list keeps the editor's
        // order and numbering after levels are added, removed or moved.
        std::vector<Level>& levels = _scene.content.levels.levels;
        levels.clear();
        for (const EditorLevel& level : _editor.Document().levels) levels.push_back(ToLevel(level));
        _scene.content.pathSpheres.offsets = _editor.Document().pathSphereOffsets;
        LevelController* controller = LevelController::instance.Get();
        // Without a level controller the scene's data is up to date but there is nothing to place.
        if (controller == nullptr) return;
        if (Transform* gates = controller->gatesTransform) {
            // Standing on the ground, as the scene puts them.
            const Vector3 at = _editor.Gates();
            gates->SetPosition({at.x, 0, at.z});
        }
        if (Transform* layout = controller->pathSpheresLayoutTransform) {
            const auto& offsets = _editor.Document().pathSphereOffsets;
            // Stops at the shorter of the two lists; offsets beyond the existing spheres have no
            // object to move.
            for (size_t i = 0; i < offsets.size() && i < static_cast<size_t>(layout->ChildCount()); ++i)
                layout->GetChild(static_cast<int>(i))->SetLocalPosition(offsets[i]);
        }
        // The game is started once, on the first call from Run; later calls only load the level.
        // The setting is written first, in the numbering from 1 that LoadLevel takes as well.
        if (!_started) {
            GameSettings::SetInt("current level", _editor.LevelIndex() + 1);
            if (GameController* game = GameController::instance.Get()) game->StartGame();
            _started = true;
        }
        controller->LoadLevel(_editor.LevelIndex() + 1);
    }

    // Straight down on the level, at the scale and place the layout draws it.
    void LookDown(const EditorLayout& layout) {
        Camera* camera = Camera::main();
        if (camera == nullptr) return;
        const float halfFov = camera->FieldOfView() * 0.5f * 3.14159265f / 180.0f;
        // At this height the view covers as many units as the layout draws. 720 pixels at 36 a
        // unit are 20 units; with a field of view of 60 degrees the camera stands 20 / (2 *
        // 0.577), about 17.3 units up.
        const float height = Screen::Height() / (2 * layout.PixelsPerUnit() * std::tan(halfFov));
        // The camera draws over the whole screen, panel included, so it aims at the ground under
        // the screen's centre, not under the level view's. ToWorld returns z in its y.
        const Vector2 centre = layout.ToWorld({Screen::Width() / 2.0f, Screen::Height() / 2.0f});
        camera->transform().SetPosition({centre.x, height, centre.y});
        // The quarter turn matches ZAcross, where z runs to the right. Without it the marks would
        // not lie on the items.
        camera->transform().SetEulerAngles({90, layout.ZAcross() ? -90.0f : 0.0f, 0});
    }

    EditOptions _options;
    LevelEditor& _editor;
    GameScene& _scene;
    EditorSession _session;
    std::unique_ptr<EditorOverlay> _overlay;
    // The game's own canvases, off while editing and on while play-testing.
    std::vector<Canvas*> _gameCanvases;
    BotCheck _check;
    Mode _mode = Mode::Editing;
    bool _started = false;
    bool _playHeld = false;
    // The close question is open and not yet answered.
    bool _closing = false;
    bool _closeNow = false;
    bool _discarded = false;
};

}  // namespace

// Exit codes: 2 for words that make no sense, a level number too high included; 3 for a script or
// content that cannot be loaded; 1 when the window, the recording or the screenshot fails.
int RunEditCommand(const std::vector<std::string>& words, const std::filesystem::path& contentDir) {
    EditOptions options;
    options.content = contentDir;
    if (std::string fault = ParseEditOptions(words, options); !fault.empty()) {
        std::fprintf(stderr, "sinkhole: edit: %s\nTry 'sinkhole --help'.\n", fault.c_str());
        return 2;
    }
    std::optional<EditorScript> script;
    if (options.replay) {
        LoadedEditorScript loaded = LoadEditorScript(*options.replay);
        if (!loaded.error.empty()) {
            std::fprintf(stderr, "sinkhole: edit: %s\n", loaded.error.c_str());
            return 3;
        }
        script = std::move(loaded.script);
    }
    const std::filesystem::path& folder = options.content;
    if (!std::filesystem::is_directory(folder)) {
        std::fprintf(stderr, "sinkhole: edit: content folder not found: %s\n", folder.c_str());
        return 3;
    }
    RegisterReflectedClasses();
    GameScene scene;
    // The first fault is the one reported: later steps set it only while it is still empty, and
    // the levels are opened only if all before them loaded.
    std::string fault = Localization::Load(folder / Localization::FILE_NAME, Localization::DEFAULT_LANGUAGE);
    ParsedOperatorSettings settings = LoadOperatorSettings(folder);
    if (fault.empty()) fault = settings.error;
    // The levels file is left to LevelEditor, which can open one that breaks rules and list the
    // problems, so that they can be mended here.
    LoadedContent content = LoadGameContent(folder, LevelsFile::Skip);
    if (fault.empty()) fault = content.error;
    LevelEditor editor;
    if (fault.empty()) fault = editor.Open(folder, content.content);
    if (!fault.empty()) {
        std::fprintf(stderr, "sinkhole: content error: %s\n", fault.c_str());
        return 3;
    }
    for (const EditorProblem& problem : editor.Problems())
        Debug::LogWarning("The levels file breaks a rule: " + problem.message);
    // Can be checked only now, since the number of levels is known once the file is open.
    if (options.level && *options.level > editor.LevelCount()) {
        std::fprintf(stderr, "sinkhole: edit: --level %d: %s holds %d levels\n", *options.level,
                     editor.File().c_str(), editor.LevelCount());
        return 2;
    }
    // Only a warning: looking around, play-testing and replaying need no writing there.
    if (access(folder.c_str(), W_OK) != 0)
        Debug::LogWarning("The content folder " + folder.string() + " cannot be written: saving will fail");
    // The command line counts levels from 1, the editor from 0; without --level the first one is
    // shown.
    editor.ShowLevel(options.level.value_or(1) - 1);
    OperatorSettings::SetCurrent(std::move(settings.settings));
    // This replaces the scene's whole content, so the levels and the path spheres have to be
    // filled in after it.
    scene.content = std::move(content.content);
    for (const EditorLevel& level : editor.Document().levels) scene.content.levels.levels.push_back(ToLevel(level));
    scene.content.pathSpheres = {editor.Document().pathSpheresPosition, editor.Document().pathSpheresScale,
                                 editor.Document().pathSphereOffsets};

    // The editor's runs are not the player's: nothing is stored, no ad, no consent question, no service.
    auto store = KeyValueStore::InMemory();
    // Prefs gets a bare pointer, while the store belongs to this function. Hence every return from
    // here on first sets it back to null.
    Prefs::SetStore(store.get());
    GameSettings::Init();
    GameSettings::SetBool("no_ads", true);
    ConsentPlugin::SetRunAnswers(ConsentAnswers{false, false});

    std::unique_ptr<Window> window;
    // A replay without a screenshot needs no display: only the recorded size is set, so that the
    // layout comes out as it was when recording.
    if (script && !options.screenshot) {
        Screen::SetResolution(script->width, script->height);
    } else {
        window = std::make_unique<Window>();
        WindowSettings placement;
        // A script's size wins over --width and --height, because its clicks are pixel positions.
        placement.width = script ? script->width : options.width;
        placement.height = script ? script->height : options.height;
        if (!window->Open(placement)) {
            std::fprintf(stderr, "sinkhole: edit: no window could be opened (the editor needs a display; "
                                 "--replay SCRIPT runs it headless)\n");
            Prefs::SetStore(nullptr);
            return 1;
        }
    }
    Screen::SetDpi(Screen::DEFAULT_DPI);
    EditorProgram program(options, editor, scene);
    const int exitCode = program.Run(window.get(), script ? &*script : nullptr);
    Prefs::SetStore(nullptr);
    return exitCode;
}
