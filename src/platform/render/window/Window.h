#pragma once
// The game's window: an SDL window with an OpenGL 3.3 core context, and its part in the frame loop.
//
// The drawing systems need the GL context, so the window opens before them; the frame phases (Engine.h) put
// the window's events first in a frame and its swap after the drawing:
//
//   Window window;                                  // outlives the engine
//   if (!window.Open({width, height})) return 1;
//   Engine engine(...);
//   engine.System<Renderer3D>();                    // the scene
//   engine.System<UiRenderer>();                    // the canvases over it
//   AttachWindow(engine, &window);                  // events in step 1, the swap in step 8
//
// When no display server is reachable the window is made with SDL's offscreen video driver (EGL), so frames
// can still be drawn and captured.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"

class MultisampleTarget;
struct SDL_Window;
union SDL_Event;

struct WindowSettings {
    static constexpr int DEFAULT_WIDTH = 540;
    static constexpr int DEFAULT_HEIGHT = 960;

    // In window units (larger in pixels on HiDPI screens); a side that is not positive takes its default.
    int width = DEFAULT_WIDTH;
    int height = DEFAULT_HEIGHT;
    // The top left corner on the desktop; centred when absent or when no display shows that place.
    std::optional<int> x{}, y{};
    bool fullscreen = false;
    // Showing a frame waits for the display where the driver allows it; false asks for no waiting, and the
    // frame loop paces itself as it does where a driver refuses.
    bool vsync = true;
};

// Where the window stands and how large it is when not fullscreen, and whether it is fullscreen: what the
// game keeps for the next run. x and y are where the window is to be asked for: the corner of the frame a
// window manager draws around it, as a new window's frame is put at the asked-for place.
struct WindowPlacement {
    int x = 0, y = 0;
    int width = WindowSettings::DEFAULT_WIDTH, height = WindowSettings::DEFAULT_HEIGHT;
    bool fullscreen = false;
};

class Window {
public:
    enum class CaptureState { None, Pending, Saved, Failed };

    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window with its context current, vsync on where asked and the driver allows it, 4x
    // multisampling where available, and sets the Screen's size (the drawable size) and dpi. False, with the
    // reason logged, when no window can be made. Opening an open window reopens it.
    bool Open(const WindowSettings& settings = {});
    void Close();
    // Whether a window would be seen: a display server is named (DISPLAY, WAYLAND_DISPLAY) or
    // SDL_VIDEODRIVER picks a driver. Without one Open draws offscreen, for screenshots.
    static bool DisplayFound();
    // The icon the desktop shows for the window: size x size RGBA pixels, top row first.
    void SetIcon(const std::vector<unsigned char>& rgba, int size);
    bool IsOpen() const { return _window != nullptr; }

    // Handles every pending SDL event (step 1 of a frame, Engine.h): quit and close ask the engine to quit (Esc is
    // the game's, which asks first); losing focus or being minimised pauses the application, getting both
    // back resumes it; a size change sets the Screen and the GL viewport to the drawable size; F11 and
    // Alt+Enter toggle fullscreen.
    void ProcessEvents(Engine& engine);
    // Saves the frame if a capture was asked for, then shows it.
    void Present();
    // The frame drawn so far as top-down RGB rows, without showing it; false, logged, on failure.
    bool ReadFrame(int& width, int& height, std::vector<unsigned char>& rgb);

    // The next Present writes the frame to a PNG file before showing it; Capture() then says how it went
    // (Failed at once when the window is not open).
    void RequestCapture(std::filesystem::path file);
    CaptureState Capture() const { return _capture; }

    void ToggleFullscreen();
    bool IsFullscreen() const;
    WindowPlacement Placement() const;
    bool ApplicationPaused() const { return _paused; }
    // Whether showing a frame waits for the display; without vsync the frame loop paces itself.
    bool Vsynced() const { return _vsynced; }
    // The display's refresh rate in frames a second, 60 when it reports none.
    int RefreshRate() const;

private:
    // Empty when the window opened; otherwise why it did not.
    std::string TryOpen(const WindowSettings& settings);
    void HandleEvent(const SDL_Event& event, Engine& engine);
    void HandleWindowEvent(const SDL_Event& event, Engine& engine);
    void UpdatePause(Engine& engine);
    void UpdateDrawableSize();
    // Sets the Screen's dpi from the display; returns it as text for the log.
    std::string UpdateDpi();
    // Notes the position (of its frame) and size the window has when it is not fullscreen.
    void RecordWindowedPlacement();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    unsigned _windowId = 0;
    // What the frames are drawn into; none when the driver cannot multisample, and they go to the window.
    std::unique_ptr<MultisampleTarget> _multisample;
    bool _focused = true;
    bool _minimized = false;
    bool _paused = false;
    bool _vsynced = false;
    WindowPlacement _windowed;
    std::filesystem::path _captureFile;
    CaptureState _capture = CaptureState::None;
};

std::string_view ToString(Window::CaptureState state);

// The window's two parts in the frame loop: its events come first in a frame, and its swap shows the frame
// once everything is drawn.
class WindowEvents final : public EngineSystem {
public:
    FrameSlot Slot() const override { return {FramePhase::PlatformEvents, 0}; }
    void Run() override;
    void Attach(Window* window) { _window = window; }

private:
    Window* _window = nullptr;
};

class WindowPresent final : public EngineSystem {
public:
    FrameSlot Slot() const override { return {FramePhase::Present, 0}; }
    void Run() override;
    void Attach(Window* window) { _window = window; }

private:
    Window* _window = nullptr;
};

// Both parts; the window must stay alive while it is attached, and nullptr detaches it.
void AttachWindow(Engine& engine, Window* window);
