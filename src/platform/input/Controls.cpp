/*
 * Polls the installed source and holds its latest frame for readers.
 */
#include "platform/input/Controls.h"

void ControlInput::Run() {
    if (_source != nullptr) _frame = _source->Poll();
}

void ControlInput::SetSource(std::unique_ptr<ControlSource> source) {
    _source = std::move(source);
    _frame = {};
}
