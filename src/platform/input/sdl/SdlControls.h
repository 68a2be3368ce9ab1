#pragma once
// Keys and game controllers from SDL: arrows or WASD, a pad's d-pad or left stick steer; Space, Enter or
// the pad's south button confirm; Esc, the pad's east or back button go back; Esc and the pad's start button
// pause (start also confirms, on the menus); Tab and Shift+Tab, or the
// pad's shoulder buttons, step through the focus order. Alt+Enter belongs to the
// window (fullscreen) and is not a confirm. Controllers plugged in are opened as SDL announces them, and
// forgotten, with whatever they held, when they go. Install it with
// Input::SetControlSource(std::make_unique<SdlControls>()).
//
// Like SdlPointer it watches SDL's event queue, so whoever pumps the events feeds it, and pumps them itself
// in Poll.
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_gamecontroller.h>

#include <mutex>
#include <vector>

#include "platform/input/Controls.h"

class SdlControls final : public ControlSource {
public:
    // A stick pushed less than this share of its travel counts as centred.
    static constexpr float STICK_DEAD_ZONE = 0.25f;
    // A stick pushed past this share navigates once, until it comes back inside the dead zone.
    static constexpr float STICK_NAVIGATES = 0.6f;

    SdlControls();
    ~SdlControls() override;
    SdlControls(const SdlControls&) = delete;
    SdlControls& operator=(const SdlControls&) = delete;

    // Takes one event; events other than keys and game controllers are ignored. A controller that was
    // added is opened, and one removed closed, by the next Poll. The event watch calls this; tests may too.
    void HandleEvent(const SDL_Event& event);

    // Pumps SDL's events first (so call it from the thread that opened the window), opens controllers
    // that arrived, then reports what is held and what was pressed since the last poll.
    ControlFrame Poll() override;

private:
    struct Pad {
        SDL_JoystickID id = -1;
        SDL_GameController* handle = nullptr;  // null for one known only from its events
        Vector2 stick;                         // -1 .. 1 each axis, y up
        Vector2 dpad;
        bool stickNavigated = false;
    };

    static int OnSdlEvent(void* self, SDL_Event* event);
    Pad& PadOf(SDL_JoystickID id);
    void Forget(SDL_JoystickID id);
    void OnStick(Pad& pad);
    void OnKey(SDL_Keycode key, Uint16 mod, bool down);
    void OnPadButton(Pad& pad, Uint8 button, bool down);

    std::mutex _mutex;
    bool _watching = false;
    bool _controllers = false;
    // What SDL announced, handled by the next Poll, outside SDL's own event delivery: device indices to
    // open, instance ids to close.
    std::vector<int> _added;
    std::vector<SDL_JoystickID> _removed;
    std::vector<Pad> _pads;
    // Keys held: left, right, down, up.
    bool _keys[4] = {};
    ControlFrame _pressed;  // presses since the last poll
};
