/*
 * Plays a queue of pointer steps against one persistent state, one frame per poll. The builder
 * methods append steps, and Poll applies the front one to the state, counts its frames and drops
 * it once they are used up. Because position and held carry over between polls, an empty queue
 * leaves the pointer where the last step put it.
 */
#include "platform/input/ScriptedPointer.h"

#include <memory>
#include <string>

#include "platform/engine/Debug.h"

std::string_view ToString(ScriptedPointer::Action action) {
    switch (action) {
        case ScriptedPointer::Action::Press:
            return "Press";
        case ScriptedPointer::Action::Release:
            return "Release";
        case ScriptedPointer::Action::MoveTo:
            return "MoveTo";
        case ScriptedPointer::Action::Wait:
            return "Wait";
    }
    return "Press";
}

ScriptedPointer& ScriptedPointer::Install() {
    auto pointer = std::make_unique<ScriptedPointer>();
    // Taken before the move, which empties the unique_ptr; the object itself stays at the same
    // address.
    ScriptedPointer& ref = *pointer;
    Input::SetSource(std::move(pointer));
    return ref;
}

ScriptedPointer& ScriptedPointer::Press(Vector2 at) {
    _steps.push_back({Action::Press, at, 1});
    return *this;
}

ScriptedPointer& ScriptedPointer::Release() {
    _steps.push_back({Action::Release, {}, 1});
    return *this;
}

ScriptedPointer& ScriptedPointer::MoveTo(Vector2 to, int frames) {
    _steps.push_back({Action::MoveTo, to, frames < 1 ? 1 : frames});
    return *this;
}

ScriptedPointer& ScriptedPointer::Wait(int frames) {
    if (frames > 0) _steps.push_back({Action::Wait, {}, frames});
    return *this;
}

PointerFrame ScriptedPointer::Poll() {
    // The edges last one poll, while position and held persist.
    _state.wentDown = _state.wentUp = false;
    if (_steps.empty()) return _state;
    const Step& step = _steps.front();
    switch (step.action) {
        case Action::Press:
            _state.position = step.target;
            if (_state.held) {
                Debug::LogWarning("ScriptedPointer: Press while the pointer is held only moves it");
            } else {
                _state.held = _state.wentDown = true;
            }
            break;
        case Action::Release:
            if (_state.held) {
                _state.held = false;
                _state.wentUp = true;
            } else {
                Debug::LogWarning("ScriptedPointer: Release while the pointer is up does nothing");
            }
            break;
        case Action::MoveTo:
            // The start is read when the move begins, not when it is queued, because earlier steps
            // decide where the pointer is by then.
            if (_framesIntoStep == 0) _moveStart = _state.position;
            // The +1 makes the first frame move already and the last one land on the target: from
            // 0 to 100 over 4 frames gives 25, 50, 75, 100.
            _state.position =
                Vector2::Lerp(_moveStart, step.target,
                              static_cast<float>(_framesIntoStep + 1) / static_cast<float>(step.frames));
            break;
        case Action::Wait:
            break;
    }
    if (++_framesIntoStep >= step.frames) {
        _steps.pop_front();
        _framesIntoStep = 0;
    }
    return _state;
}
