#pragma once
// The primary pointer from SDL's mouse and touch events: the left mouse button, or the first finger that
// touches until it lifts (other fingers are ignored meanwhile). Positions are drawable pixels from the
// bottom left, y up, so they agree with what is drawn at any window size and on HiDPI screens.
//
// It watches SDL's event queue, so whoever pumps the events (the window, once a frame) feeds it, and it
// pumps them itself in Poll, so the pointer is current whichever system polls first. Install it with
// Input::SetSource(std::make_unique<SdlPointer>()).
#include <SDL2/SDL_events.h>

#include <mutex>

#include "platform/input/Input.h"

// A window's size in SDL's window units and the size of its GL surface in pixels (larger on HiDPI screens).
struct WindowSize {
    int width = 0;
    int height = 0;
    int drawableWidth = 0;
    int drawableHeight = 0;
};

// A mouse position in window units (origin top left, y down) as the drawable pixel position of that window
// unit's centre, from the bottom left, y up.
Vector2 MouseToPointerPixels(int x, int y, const WindowSize& size);
// A touch position, normalised 0..1 over the window from the top left, as drawable pixels from the bottom
// left, y up.
Vector2 TouchToPointerPixels(float x, float y, const WindowSize& size);

class SdlPointer final : public PointerSource {
public:
    // Keeps (true) or lets go of (false) the mouse beyond the window's edges.
    using CaptureMouse = void (*)(bool capture);
    static void CaptureWithSdl(bool capture);

    // While the left button is held the window keeps the mouse, so that a drag goes on outside it as at a
    // phone's edge: a poll captures it after a press and lets it go after the release.
    explicit SdlPointer(CaptureMouse captureMouse = &CaptureWithSdl);
    ~SdlPointer() override;
    SdlPointer(const SdlPointer&) = delete;
    SdlPointer& operator=(const SdlPointer&) = delete;

    // Takes one event of the window whose size is given; events other than the left mouse button, mouse
    // motion and fingers are ignored. The event watch calls this; tests may too.
    void HandleEvent(const SDL_Event& event, const WindowSize& window);

    // Pumps SDL's events first (so call it from the thread that opened the window). A press and a release
    // that both came since the last poll are reported over two frames, so every press is seen going down
    // and then up.
    PointerFrame Poll() override;

private:
    enum class Holder { None, Mouse, Finger };

    static int OnSdlEvent(void* self, SDL_Event* event);
    void Press(Holder holder, Vector2 at);
    void Release(Vector2 at);

    // SDL may call its event watches from the thread that pushed the event.
    std::mutex _mutex;
    bool _watching = false;
    Holder _holder = Holder::None;
    SDL_TouchID _touch = 0;
    SDL_FingerID _finger = 0;
    Vector2 _position;
    bool _pressedSincePoll = false;
    bool _releasedSincePoll = false;
    CaptureMouse _captureMouse;
    bool _captured = false;
};
