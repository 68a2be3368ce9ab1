/*
 * Plays a queue of steps as control input, one frame per Poll. Hold, Press and Wait append steps
 * and return the object for chaining; Poll reads the front step and drops it after its last frame.
 */
#include "platform/input/ScriptedControls.h"

#include <memory>

#include "platform/input/Input.h"

namespace {
float Sign(float value) {
    return value > 0 ? 1.0f : (value < 0 ? -1.0f : 0.0f);
}
}  // namespace

Vector2 NavigationOf(Vector2 direction) {
    return {Sign(direction.x), Sign(direction.y)};
}

// Ownership passes to the engine's control system, so the reference holds only until another
// source replaces this one.
ScriptedControls& ScriptedControls::Install() {
    auto controls = std::make_unique<ScriptedControls>();
    ScriptedControls& ref = *controls;
    Input::SetControlSource(std::move(controls));
    return ref;
}

ScriptedControls& ScriptedControls::Hold(Vector2 direction, int frames) {
    // Hold({3, 4}, 2) steers by {0.6, 0.8} and navigates by {1, 1}; shortening leaves the signs
    // alone.
    if (direction.Magnitude() > 1) direction = direction.Normalized();
    ControlFrame first;
    first.steer = direction;
    first.navigate = NavigationOf(direction);
    _steps.push_back({first, direction, frames < 1 ? 1 : frames});
    return *this;
}

ScriptedControls& ScriptedControls::Press(Key key) {
    ControlFrame frame;
    switch (key) {
        case Key::Confirm:
            frame.confirm = true;
            break;
        case Key::Back:
            frame.back = true;
            break;
        case Key::Up:
            frame.navigate = {0, 1};
            break;
        case Key::Down:
            frame.navigate = {0, -1};
            break;
        case Key::Left:
            frame.navigate = {-1, 0};
            break;
        case Key::Right:
            frame.navigate = {1, 0};
            break;
        case Key::Tab:
            frame.cycle = 1;
            break;
        case Key::BackTab:
            frame.cycle = -1;
            break;
        case Key::Pause:
            frame.pause = true;
            break;
        case Key::Escape:
            frame.back = frame.pause = true;
            break;
    }
    _steps.push_back({frame, {}, 1});
    return *this;
}

ScriptedControls& ScriptedControls::Wait(int frames) {
    if (frames > 0) _steps.push_back({{}, {}, frames});
    return *this;
}

ControlFrame ScriptedControls::Poll() {
    if (_steps.empty()) return {};
    const Step& step = _steps.front();
    ControlFrame frame = step.first;
    // Past the first frame only the steering remains, so a Hold of 3 frames navigates once and
    // steers three times.
    if (_framesIntoStep > 0) {
        frame = ControlFrame();
        frame.steer = step.steer;
    }
    // The frame was copied above, since pop_front destroys the step that `step` refers to.
    if (++_framesIntoStep >= step.frames) {
        _steps.pop_front();
        _framesIntoStep = 0;
    }
    return frame;
}
