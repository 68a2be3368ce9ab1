/*
 * Turns SDL's keyboard and game controller events into one ControlFrame per Poll. An event watch
 * feeds HandleEvent, which records what is held in the key and pad state and gathers new presses
 * in _pressed. Poll pumps SDL's events, opens and closes announced controllers, hands over the
 * gathered presses and sums what is held into a steering direction. A mutex guards the state
 * shared by the two.
 */
#include "platform/input/sdl/SdlControls.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Debug.h"

namespace {
// The order matters: the values index both STEPS and _keys, and Poll loops from LEFT to UP. NONE
// has no entry in STEPS and must stay last.
enum KeyDirection { LEFT, RIGHT, DOWN, UP, NONE };

KeyDirection DirectionOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_LEFT:
        case SDLK_a:
            return LEFT;
        case SDLK_RIGHT:
        case SDLK_d:
            return RIGHT;
        case SDLK_DOWN:
        case SDLK_s:
            return DOWN;
        case SDLK_UP:
        case SDLK_w:
            return UP;
        default:
            return NONE;
    }
}

constexpr Vector2 STEPS[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// The range of Sint16 is lopsided: -32768 / 32767 falls just below -1, hence the clamp.
float AxisShare(Sint16 value) {
    return std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
}

// Outside the dead zone the stick's travel maps onto 0 .. 1 again, so slow steering starts smoothly.
Vector2 StickSteer(Vector2 stick) {
    const float length = std::min(stick.Magnitude(), 1.0f);
    if (length < SdlControls::STICK_DEAD_ZONE) return {};
    // If the dead zone were 0.2, a length of 0.6 would give (0.6 - 0.2) / 0.8 = 0.5. Without this,
    // steering would jump from 0 to 0.2 at the edge.
    const float scaled = (length - SdlControls::STICK_DEAD_ZONE) / (1.0f - SdlControls::STICK_DEAD_ZONE);
    return stick.Normalized() * scaled;
}

// The stick's dominant axis as a step.
Vector2 StickStep(Vector2 stick) {
    // A tie goes to the horizontal axis, so an exact diagonal steps left or right.
    if (std::fabs(stick.x) >= std::fabs(stick.y)) return {stick.x > 0 ? 1.0f : -1.0f, 0};
    return {0, stick.y > 0 ? 1.0f : -1.0f};
}

Vector2 ClampLength(Vector2 v) {
    return v.Magnitude() > 1 ? v.Normalized() : v;
}
}  // namespace

SdlControls::SdlControls() {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        Debug::LogError(std::string("SdlControls: SDL's events are unavailable, keys and pads do nothing: ") +
                        SDL_GetError());
        // _watching stays false here, which tells the destructor that there is nothing to undo.
        return;
    }
    // The controllers present at start are announced as added, like those plugged in later.
    _controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!_controllers)
        Debug::LogWarning(std::string("SdlControls: no game controller support, keys only: ") +
                          SDL_GetError());
    // SDL keeps this pointer, so the object must stay at its address until the destructor removes
    // the watch.
    SDL_AddEventWatch(&SdlControls::OnSdlEvent, this);
    _watching = true;
}

SdlControls::~SdlControls() {
    if (!_watching) return;
    // The watch goes first, so that no event reaches the object while its pads are being closed.
    SDL_DelEventWatch(&SdlControls::OnSdlEvent, this);
    for (Pad& pad : _pads)
        if (pad.handle != nullptr) SDL_GameControllerClose(pad.handle);
    if (_controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

int SdlControls::OnSdlEvent(void* self, SDL_Event* event) {
    static_cast<SdlControls*>(self)->HandleEvent(*event);
    return 0;
}

// Either an event or Poll may be the first to mention a pad, so the record is made on demand and
// its handle stays null until Poll opens the device.
SdlControls::Pad& SdlControls::PadOf(SDL_JoystickID id) {
    for (Pad& pad : _pads)
        if (pad.id == id) return pad;
    Pad& pad = _pads.emplace_back();
    pad.id = id;
    return pad;
}

void SdlControls::Forget(SDL_JoystickID id) {
    auto gone = std::find_if(_pads.begin(), _pads.end(), [id](const Pad& pad) { return pad.id == id; });
    if (gone == _pads.end()) return;
    if (gone->handle != nullptr) SDL_GameControllerClose(gone->handle);
    _pads.erase(gone);
}

void SdlControls::HandleEvent(const SDL_Event& event) {
    // SDL may call the watch on whichever thread adds an event, while Poll reads the same state on
    // its own.
    std::lock_guard lock(_mutex);
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.repeat == 0)
                OnKey(event.key.keysym.sym, event.key.keysym.mod, event.type == SDL_KEYDOWN);
            return;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device `which` is a device index, to be opened by Poll; for a removed
            // one it is the instance id that pads are stored under.
            _added.push_back(event.cdevice.which);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            _removed.push_back(event.cdevice.which);
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            OnPadButton(PadOf(event.cbutton.which), event.cbutton.button,
                        event.type == SDL_CONTROLLERBUTTONDOWN);
            return;
        case SDL_CONTROLLERAXISMOTION: {
            Pad& pad = PadOf(event.caxis.which);
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                pad.stick.x = AxisShare(event.caxis.value);
            else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                pad.stick.y = -AxisShare(event.caxis.value);  // SDL's y points down
            else
                return;
            OnStick(pad);
            return;
        }
        default:
            return;
    }
}

void SdlControls::OnKey(SDL_Keycode key, Uint16 mod, bool down) {
    if (const KeyDirection direction = DirectionOf(key); direction != NONE) {
        // The step is given only when the direction goes from released to held, so pressing A
        // while the left arrow is down does not navigate again. Of two directions pressed between
        // polls, the later one is reported.
        if (down && !_keys[direction]) _pressed.navigate = STEPS[direction];
        _keys[direction] = down;
        return;
    }
    // Releases matter for directions alone, which are held; the keys below count once, when they
    // go down.
    if (!down) return;
    const bool enter = key == SDLK_RETURN || key == SDLK_KP_ENTER;
    if (key == SDLK_SPACE || (enter && (mod & KMOD_ALT) == 0)) _pressed.confirm = true;
    if (key == SDLK_ESCAPE) _pressed.back = _pressed.pause = true;
    if (key == SDLK_TAB) _pressed.cycle = (mod & KMOD_SHIFT) != 0 ? -1 : 1;
}

void SdlControls::OnPadButton(Pad& pad, Uint8 button, bool down) {
    auto dpad = [&](Vector2 step) {
        if (down) _pressed.navigate = step;
        // One axis of the d-pad at a time: pressing the opposite side takes over, releasing one side
        // lets go only of that side.
        if (step.x != 0) pad.dpad.x = down ? step.x : (pad.dpad.x == step.x ? 0 : pad.dpad.x);
        if (step.y != 0) pad.dpad.y = down ? step.y : (pad.dpad.y == step.y ? 0 : pad.dpad.y);
    };
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return dpad({-1, 0});
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return dpad({1, 0});
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return dpad({0, -1});
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return dpad({0, 1});
        case SDL_CONTROLLER_BUTTON_A:
            if (down) _pressed.confirm = true;
            return;
        case SDL_CONTROLLER_BUTTON_START:
            if (down) _pressed.confirm = _pressed.pause = true;
            return;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
            if (down) _pressed.back = true;
            return;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            if (down) _pressed.cycle = button == SDL_CONTROLLER_BUTTON_LEFTSHOULDER ? -1 : 1;
            return;
        default:
            return;
    }
}

void SdlControls::OnStick(Pad& pad) {
    const float length = pad.stick.Magnitude();
    // Two thresholds keep a stick that trembles near one of them from navigating repeatedly. After
    // a step it must return to the dead zone before it can give another, so swinging from right to
    // up without centring gives none.
    if (length < STICK_DEAD_ZONE) {
        pad.stickNavigated = false;
    } else if (length >= STICK_NAVIGATES && !pad.stickNavigated) {
        pad.stickNavigated = true;
        _pressed.navigate = StickStep(pad.stick);
    }
}

ControlFrame SdlControls::Poll() {
    // Pumping comes before the lock because it can call HandleEvent on this very thread, and that
    // takes the same mutex.
    SDL_PumpEvents();
    std::lock_guard lock(_mutex);
    for (int index : _added) {
        SDL_GameController* handle = SDL_GameControllerOpen(index);
        if (handle == nullptr) {
            Debug::LogWarning("SdlControls: cannot open game controller " + std::to_string(index) + ": " +
                              SDL_GetError());
            continue;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
        Pad& pad = PadOf(id);
        // SDL counts the opens of a device, so this close gives back the second open and the
        // stored handle stays usable.
        if (pad.handle != nullptr) {
            SDL_GameControllerClose(handle);  // announced twice; already open
            continue;
        }
        pad.handle = handle;
        const char* name = SDL_GameControllerName(handle);
        Debug::Log(std::string("SdlControls: game controller connected: ") + (name != nullptr ? name : "?"));
    }
    _added.clear();
    // Removals follow additions, so a pad that came and went between two polls does not stay
    // registered.
    for (SDL_JoystickID id : _removed) Forget(id);
    _removed.clear();

    // Taking and clearing the presses reports each in one frame only, and a tap that began and
    // ended between polls still counts. Held keys, d-pads and sticks are kept apart and survive.
    ControlFrame frame = _pressed;
    _pressed = {};
    Vector2 keys;
    // Opposite keys cancel out; up and right add to {1, 1}, which is shortened to about {0.71,
    // 0.71} so that diagonals are no faster.
    for (int direction = LEFT; direction <= UP; ++direction)
        if (_keys[direction]) keys += STEPS[direction];
    Vector2 steer = ClampLength(keys);
    for (const Pad& pad : _pads) steer += ClampLength(pad.dpad) + StickSteer(pad.stick);
    // Keys and pads add up, so the sum may exceed 1 and is shortened once more to keep the limit
    // ControlFrame promises.
    frame.steer = ClampLength(steer);
    return frame;
}
