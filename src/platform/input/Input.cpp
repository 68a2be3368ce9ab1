/*
 * Holds the pointer's latest frame and answers the game's questions about pointer, keys and pads
 * from it and from ControlInput. Readers get the frame stored by the last Run, so asking twice
 * between runs gives the same answer.
 */
#include "platform/input/Input.h"

void PointerInput::Run() {
    if (_source != nullptr) _frame = _source->Poll();
}

void PointerInput::SetSource(std::unique_ptr<PointerSource> source) {
    _source = std::move(source);
    // Keeping the position stops MousePosition from jumping on a swap. A press held at that moment
    // ends without wentUp being reported.
    _frame = {_frame.position, false, false, false};
}

namespace {
// Without an engine or a source, nothing is ever pressed.
const PointerFrame& CurrentFrame() {
    // Static because callers receive a reference, which must outlive this call.
    static const PointerFrame idle;
    if (!Engine::HasCurrent()) return idle;
    const PointerInput* input = Engine::Current().FindSystem<PointerInput>();
    return input != nullptr ? input->Frame() : idle;
}
}  // namespace

bool Input::GetMouseButtonDown(int button) {
    return button == 0 && CurrentFrame().wentDown;
}

bool Input::GetMouseButton(int button) {
    return button == 0 && CurrentFrame().held;
}

bool Input::GetMouseButtonUp(int button) {
    return button == 0 && CurrentFrame().wentUp;
}

Vector3 Input::MousePosition() {
    Vector2 p = CurrentFrame().position;
    return {p.x, p.y, 0};
}

void Input::SetSource(std::unique_ptr<PointerSource> source) {
    Engine::Current().System<PointerInput>().SetSource(std::move(source));
}

const ControlFrame& Input::Controls() {
    static const ControlFrame idle;
    if (!Engine::HasCurrent()) return idle;
    const ControlInput* input = Engine::Current().FindSystem<ControlInput>();
    return input != nullptr ? input->Frame() : idle;
}

void Input::SetControlSource(std::unique_ptr<ControlSource> source) {
    Engine::Current().System<ControlInput>().SetSource(std::move(source));
}
