#include "platform/input/sdl/SdlPointer.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/engine/Debug.h"

namespace {
// The window a pointer event belongs to; 0 for other events.
Uint32 PointerEventWindow(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return event.button.windowID;
        case SDL_MOUSEMOTION:
            return event.motion.windowID;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            return event.tfinger.windowID;
        default:
            return 0;
    }
}

// A window size of zero or less gives a factor of 1 instead of a division by zero.
float Scale(int pixels, int units) {
    return units > 0 ? static_cast<float>(pixels) / static_cast<float>(units) : 1.0f;
}
}  // namespace

// Adding 0.5 aims at the middle of the window unit. In an 800x600 window with a 1600x1200 surface,
// the top left unit (0, 0) becomes (1, 1199).
Vector2 MouseToPointerPixels(int x, int y, const WindowSize& size) {
    float scaleX = Scale(size.drawableWidth, size.width);
    float scaleY = Scale(size.drawableHeight, size.height);
    return {(static_cast<float>(x) + 0.5f) * scaleX,
            static_cast<float>(size.drawableHeight) - (static_cast<float>(y) + 0.5f) * scaleY};
}

// On a 1000x2000 surface, a touch at (0.5, 0.25) becomes (500, 1500).
Vector2 TouchToPointerPixels(float x, float y, const WindowSize& size) {
    return {x * static_cast<float>(size.drawableWidth), (1.0f - y) * static_cast<float>(size.drawableHeight)};
}

void SdlPointer::CaptureWithSdl(bool capture) {
    // Fails where the video driver cannot (offscreen, some Wayland compositors): the drag then ends at the
    // edge as before, which is no reason to complain every press.
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

SdlPointer::SdlPointer(CaptureMouse captureMouse) : _captureMouse(captureMouse) {
    // Holding the events subsystem keeps SDL from dropping the watch when the window closes its video.
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        Debug::LogError(std::string("SdlPointer: SDL's events are unavailable, the pointer stays still: ") +
                        SDL_GetError());
        return;
    }
    SDL_AddEventWatch(&SdlPointer::OnSdlEvent, this);
    _watching = true;
}

SdlPointer::~SdlPointer() {
    if (_captured && _captureMouse != nullptr) _captureMouse(false);
    if (!_watching) return;
    SDL_DelEventWatch(&SdlPointer::OnSdlEvent, this);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

int SdlPointer::OnSdlEvent(void* self, SDL_Event* event) {
    Uint32 windowId = PointerEventWindow(*event);
    SDL_Window* window = windowId != 0 ? SDL_GetWindowFromID(windowId) : nullptr;
    // Without a window there is nothing to place the position on.
    if (window == nullptr) return 0;
    WindowSize size;
    SDL_GetWindowSize(window, &size.width, &size.height);
    SDL_GL_GetDrawableSize(window, &size.drawableWidth, &size.drawableHeight);
    static_cast<SdlPointer*>(self)->HandleEvent(*event, size);
    // SDL ignores the result of an event watch, so returning 0 does not drop the event.
    return 0;
}

void SdlPointer::HandleEvent(const SDL_Event& event, const WindowSize& window) {
    std::lock_guard lock(_mutex);
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& button = event.button;
            // SDL mirrors touches as mouse events; the finger events serve them.
            if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) return;
            Vector2 at = MouseToPointerPixels(button.x, button.y, window);
            // A press is refused in Press if something already holds the pointer; a release counts
            // only when the mouse is the holder, so it can't lift a finger's press.
            if (event.type == SDL_MOUSEBUTTONDOWN)
                Press(Holder::Mouse, at);
            else if (_holder == Holder::Mouse)
                Release(at);
            return;
        }
        case SDL_MOUSEMOTION:
            // While a finger holds the pointer, mouse movement must not drag it away.
            if (event.motion.which == SDL_TOUCH_MOUSEID || _holder == Holder::Finger) return;
            _position = MouseToPointerPixels(event.motion.x, event.motion.y, window);
            return;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const SDL_TouchFingerEvent& finger = event.tfinger;
            // SDL can mirror the mouse as a touch device; the mouse events serve it.
            if (finger.touchId == SDL_MOUSE_TOUCHID) return;
            Vector2 at = TouchToPointerPixels(finger.x, finger.y, window);
            if (event.type == SDL_FINGERDOWN) {
                if (_holder != Holder::None) return;
                _touch = finger.touchId;
                _finger = finger.fingerId;
                Press(Holder::Finger, at);
                return;
            }
            // Finger ids are matched together with their touch device, so only the finger that
            // pressed can move or lift the pointer.
            if (_holder != Holder::Finger || finger.touchId != _touch || finger.fingerId != _finger) return;
            if (event.type == SDL_FINGERUP)
                Release(at);
            else
                _position = at;
            return;
        }
        default:
            return;
    }
}

// The first holder keeps the pointer until it releases; a press from the other device meanwhile
// changes neither position nor flags.
void SdlPointer::Press(Holder holder, Vector2 at) {
    if (_holder != Holder::None) return;
    _holder = holder;
    _position = at;
    // Released and pressed again before anyone looked: the pointer simply stayed down.
    if (_releasedSincePoll)
        _releasedSincePoll = false;
    else
        _pressedSincePoll = true;
}

void SdlPointer::Release(Vector2 at) {
    _holder = Holder::None;
    _position = at;
    _releasedSincePoll = true;
}

PointerFrame SdlPointer::Poll() {
    SDL_PumpEvents();
    std::lock_guard lock(_mutex);
    PointerFrame frame{_position, _holder != Holder::None, false, false};
    if (_pressedSincePoll) {
        // A release that followed waits for the next poll.
        frame.held = frame.wentDown = true;
        _pressedSincePoll = false;
    } else if (_releasedSincePoll) {
        frame.wentUp = true;
        _releasedSincePoll = false;
    }
    // Here rather than in the event watch: SDL's video calls belong to the thread that opened the window.
    if (const bool hold = _holder == Holder::Mouse; hold != _captured) {
        _captured = hold;
        if (_captureMouse != nullptr) _captureMouse(hold);
    }
    return frame;
}
