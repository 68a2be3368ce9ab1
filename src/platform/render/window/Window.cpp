#include "platform/render/window/Window.h"

#include <SDL2/SDL.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/engine/Debug.h"
#include "platform/render/Screen.h"
#include "platform/render/window/MultisampleTarget.h"
#include "platform/render/window/RealDrawableSize.h"
#include "platform/render/window/Screenshot.h"

namespace {

// Whether a window whose corner is at (x, y) would be seen: the corner lies on one of the displays.
bool OnSomeDisplay(int x, int y) {
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && x >= bounds.x && y >= bounds.y &&
            x < bounds.x + bounds.w && y < bounds.y + bounds.h)
            return true;
    }
    return false;
}
// Where the window's frame stands. SDL gives the window's own corner; a frame's extents (a title bar, a
// border) sit above and left of it, and a new window's frame goes where the window was asked to be: kept
// as SDL gives it, the window would reopen lower and to the right by the extents every run.
void FramePosition(SDL_Window* window, int& x, int& y) {
    SDL_GetWindowPosition(window, &x, &y);
    int top = 0, left = 0;
    if (SDL_GetWindowBordersSize(window, &top, &left, nullptr, nullptr) == 0) {
        x -= left;
        y -= top;
    }
}

constexpr const char* TITLE = "Sinkhole";
constexpr float FALLBACK_DPI = 96.0f;
constexpr const char* OFFSCREEN_DRIVER = "offscreen";

bool DisplayServerNamed() {
    auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && *value != '\0';
    };
    return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

// The window's own framebuffer has one sample a pixel: the frames are multisampled in a target of ours.
void SetContextAttributes() {
    // Attributes outlast a window, so values set earlier are cleared first. SDL reads them when
    // the window and context are created.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // macOS gives core profiles only to forward-compatible requests.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

constexpr int FALLBACK_REFRESH_RATE = 60;

// Adaptive vsync lets a late frame through at once instead of waiting a whole refresh. Returns how it went
// for the log; `vsynced` says whether frames wait for the display.
std::string EnableVsync(bool wanted, bool& vsynced) {
    vsynced = false;
    if (!wanted) {
        // Drivers differ in what they do unasked, so no waiting is asked for.
        SDL_GL_SetSwapInterval(0);
        return "vsync off as asked";
    }
    vsynced = true;
    if (SDL_GL_SetSwapInterval(-1) == 0) return "adaptive vsync";
    if (SDL_GL_SetSwapInterval(1) == 0) return "vsync";
    vsynced = false;
    return std::string("no vsync (") + SDL_GetError() + ")";
}

std::string GlString(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "?";
}
}  // namespace

std::string_view ToString(Window::CaptureState state) {
    switch (state) {
        case Window::CaptureState::None:
            return "None";
        case Window::CaptureState::Pending:
            return "Pending";
        case Window::CaptureState::Saved:
            return "Saved";
        case Window::CaptureState::Failed:
            return "Failed";
    }
    return "None";
}

bool Window::DisplayFound() {
    return DisplayServerNamed() || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

// Defined here, as is the destructor, because the unique_ptr member needs MultisampleTarget's full
// type, which the header only declares.
Window::Window() = default;

Window::~Window() {
    Close();
}

bool Window::Open(const WindowSettings& requested) {
    Close();
    WindowSettings settings = requested;
    if (settings.width <= 0) settings.width = WindowSettings::DEFAULT_WIDTH;
    if (settings.height <= 0) settings.height = WindowSettings::DEFAULT_HEIGHT;
    if (settings.width != requested.width || settings.height != requested.height)
        Debug::LogWarning("Window: ignoring the size " + std::to_string(requested.width) + "x" +
                          std::to_string(requested.height) + ", opening " + std::to_string(settings.width) +
                          "x" + std::to_string(settings.height));
    // With no display server named, SDL's search through its drivers only fails noisily (Wayland's
    // library complains about the runtime folder): draw offscreen at once, unless SDL_VIDEODRIVER asks for
    // a driver of its own (a bare console's kmsdrm, say).
    const bool driverChosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (!DisplayServerNamed() && !driverChosen)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, OFFSCREEN_DRIVER, SDL_HINT_OVERRIDE);
    std::string failure = TryOpen(settings);
    if (!failure.empty() && !DisplayServerNamed() && driverChosen) {
        Debug::Log("Window: the video driver SDL_VIDEODRIVER names failed (" + failure +
                   "), using SDL's offscreen video driver");
        // Holds for the rest of the run.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, OFFSCREEN_DRIVER, SDL_HINT_OVERRIDE);
        failure = TryOpen(settings);
    }
    if (!failure.empty()) {
        Debug::LogError("Window: cannot open a window with an OpenGL 3.3 context: " + failure);
        return false;
    }

    _windowId = SDL_GetWindowID(_window);
    _multisample = std::make_unique<MultisampleTarget>();
    RecordWindowedPlacement();
    if (settings.fullscreen) ToggleFullscreen();
    std::string vsync = EnableVsync(settings.vsync, _vsynced);
    UpdateDrawableSize();
    const int samples = _multisample != nullptr ? _multisample->Samples() : 0;
    const std::string dpi = UpdateDpi();
    Debug::Log("Window: " + std::to_string(settings.width) + "x" + std::to_string(settings.height) +
               " (drawable " + std::to_string(Screen::Width()) + "x" + std::to_string(Screen::Height()) +
               ", " + dpi + ") on SDL's " + SDL_GetCurrentVideoDriver() + " driver, OpenGL " +
               GlString(GL_VERSION) + " on " + GlString(GL_RENDERER) + ", " +
               (samples > 0 ? std::to_string(samples) + "x multisampling" : "no multisampling") + ", " +
               vsync);
    return true;
}

// Leaves nothing behind on failure: the window is destroyed and the video subsystem shut down, so
// Open can call it again and SDL picks its driver afresh.
std::string Window::TryOpen(const WindowSettings& settings) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return SDL_GetError();
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SetContextAttributes();
    const bool placed = settings.x && settings.y && OnSomeDisplay(*settings.x, *settings.y);
    _window = SDL_CreateWindow(TITLE, placed ? *settings.x : SDL_WINDOWPOS_CENTERED,
                               placed ? *settings.y : SDL_WINDOWPOS_CENTERED, settings.width, settings.height,
                               flags);
    if (_window != nullptr) _context = SDL_GL_CreateContext(_window);
    if (_context != nullptr) return {};
    // Copied before the cleanup, whose SDL calls may replace the error text.
    std::string failure = SDL_GetError();
    if (_window != nullptr) SDL_DestroyWindow(_window);
    _window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return failure;
}

void Window::Close() {
    if (_window == nullptr) return;
    // The target's GL objects need the context current to be deleted, so it goes before the
    // context, and the context before its window.
    _multisample.reset();
    SDL_GL_DeleteContext(_context);
    SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _window = nullptr;
    _context = nullptr;
    _windowId = 0;
    _focused = true;
    _minimized = false;
    _paused = false;
}

void Window::ProcessEvents(Engine& engine) {
    if (_window == nullptr) return;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) HandleEvent(event, engine);
}

void Window::HandleEvent(const SDL_Event& event, Engine& engine) {
    switch (event.type) {
        case SDL_QUIT:
            engine.RequestQuit();
            return;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == _windowId) HandleWindowEvent(event, engine);
            return;
        case SDL_KEYDOWN: {
            const SDL_KeyboardEvent& key = event.key;
            // Auto-repeat is ignored, or holding F11 down would flip the mode over and over.
            if (key.windowID != _windowId || key.repeat != 0) return;
            const SDL_Keycode code = key.keysym.sym;
            const bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
            if (code == SDLK_F11 || (enter && (key.keysym.mod & KMOD_ALT) != 0)) ToggleFullscreen();
            return;
        }
        default:
            return;
    }
}

void Window::HandleWindowEvent(const SDL_Event& event, Engine& engine) {
    switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            engine.RequestQuit();
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            _focused = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            UpdatePause(engine);
            return;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            _minimized = event.window.event == SDL_WINDOWEVENT_MINIMIZED;
            UpdatePause(engine);
            return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateDrawableSize();
            RecordWindowedPlacement();
            return;
        case SDL_WINDOWEVENT_MOVED:
            RecordWindowedPlacement();
            return;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            UpdateDrawableSize();
            UpdateDpi();
            return;
        default:
            return;
    }
}

// Tells the engine only about changes. Minimising a focused window can bring two events: the first
// sets _paused and notifies, the second finds the same value and returns. Resuming takes both
// focus and a window that is not minimised.
void Window::UpdatePause(Engine& engine) {
    const bool paused = _minimized || !_focused;
    if (paused == _paused) return;
    _paused = paused;
    engine.SendApplicationPause(paused);
}

void Window::UpdateDrawableSize() {
    const auto [width, height] = RealDrawableSize(*_window);
    // A minimised window may report nothing; the last size stands.
    if (width <= 0 || height <= 0) return;
    Screen::SetResolution(width, height);
    glViewport(0, 0, width, height);
    if (_multisample == nullptr) return;
    // A failed Resize leaves the window's framebuffer bound, so dropping the target is enough to
    // send drawing straight to the window. It is not tried again until the window is reopened.
    if (std::string failure = _multisample->Resize(width, height); !failure.empty()) {
        Debug::LogWarning("Window: frames are drawn without multisampling: " + failure);
        _multisample.reset();
    }
}

std::string Window::UpdateDpi() {
    float dpi = 0;
    // Screen gets the exact value and only the log text is rounded: 95.6 is passed on as it is and
    // shown as 96 dpi. A zero or negative answer counts as none.
    if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(_window), &dpi, nullptr, nullptr) == 0 && dpi > 0) {
        Screen::SetDpi(dpi);
        return std::to_string(std::lround(dpi)) + " dpi";
    }
    Screen::SetDpi(FALLBACK_DPI);
    return std::to_string(static_cast<int>(FALLBACK_DPI)) + " dpi, as the display reports none";
}

void Window::SetIcon(const std::vector<unsigned char>& rgba, int size) {
    if (_window == nullptr || rgba.size() != static_cast<size_t>(size) * size * 4) return;
    // SDL copies the pixels; the surface only lends them.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(rgba.data()), size, size, 32,
                                                           size * 4, SDL_PIXELFORMAT_RGBA32);
    if (icon == nullptr) {
        Debug::LogWarning(std::string("Window: no icon (") + SDL_GetError() + ")");
        return;
    }
    SDL_SetWindowIcon(_window, icon);
    SDL_FreeSurface(icon);
}

int Window::RefreshRate() const {
    SDL_DisplayMode mode;
    if (_window != nullptr && SDL_GetWindowDisplayMode(_window, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return FALLBACK_REFRESH_RATE;
}

void Window::Present() {
    if (_window == nullptr) return;
    // The order matters: the capture reads the back buffer, so the samples must be averaged into
    // it first, and its content is undefined after the swap. Binding last sends the next frame's
    // drawing into the target.
    if (_multisample != nullptr) _multisample->ResolveIntoWindow();
    if (_capture == CaptureState::Pending)
        _capture = SaveScreenshot(_captureFile) ? CaptureState::Saved : CaptureState::Failed;
    SDL_GL_SwapWindow(_window);
    if (_multisample != nullptr) _multisample->Bind();
}

bool Window::ReadFrame(int& width, int& height, std::vector<unsigned char>& rgb) {
    if (_multisample != nullptr) _multisample->ResolveIntoWindow();
    // The leading colons pick the free function from Screenshot.h rather than this method. The
    // target is bound again even after a failed read, so drawing can go on.
    const bool read = ::ReadFrame(width, height, rgb);
    if (_multisample != nullptr) _multisample->Bind();
    return read;
}

// A second request before the next Present replaces the first, so only the later file is written.
void Window::RequestCapture(std::filesystem::path file) {
    _captureFile = std::move(file);
    _capture = CaptureState::Pending;
    if (_window != nullptr) return;
    Debug::LogError("Window: cannot capture " + _captureFile.string() + ", the window is not open");
    _capture = CaptureState::Failed;
}

void Window::ToggleFullscreen() {
    if (_window == nullptr) return;
    const Uint32 mode = IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (SDL_SetWindowFullscreen(_window, mode) != 0)
        Debug::LogWarning(std::string("Window: cannot switch fullscreen: ") + SDL_GetError());
    // Whatever the switch did: with no window manager to carry it out, the window keeps its size, and
    // the frames must keep fitting it.
    UpdateDrawableSize();
}

void Window::RecordWindowedPlacement() {
    if (_window == nullptr || IsFullscreen()) return;
    FramePosition(_window, _windowed.x, _windowed.y);
    SDL_GetWindowSize(_window, &_windowed.width, &_windowed.height);
}

WindowPlacement Window::Placement() const {
    WindowPlacement placement = _windowed;
    placement.fullscreen = IsFullscreen();
    // The frame's extents are known only once the window manager has framed the window: a window never
    // moved since it opened is measured again.
    if (_window != nullptr && !placement.fullscreen) FramePosition(_window, placement.x, placement.y);
    return placement;
}

bool Window::IsFullscreen() const {
    return _window != nullptr && (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void WindowEvents::Run() {
    if (_window != nullptr) _window->ProcessEvents(Engine::Current());
}

void WindowPresent::Run() {
    if (_window != nullptr) _window->Present();
}

void AttachWindow(Engine& engine, Window* window) {
    engine.System<WindowEvents>().Attach(window);
    engine.System<WindowPresent>().Attach(window);
}
