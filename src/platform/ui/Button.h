#pragma once
// A button: clicked when a press that went to it is released over it again (see UiEventSystem). It needs a
// raycast-target graphic on its object or below to be hit. A button that is not interactable takes no
// presses at all: they go to whatever lies below it.
#include "platform/engine/Component.h"
#include "platform/ui/EventList.h"

class Button : public Copyable<Button> {
public:
    bool Interactable() const { return _interactable; }
    void SetInteractable(bool interactable) { _interactable = interactable; }
    // Keys and pads pass by a button that is not focusable (one spread under a whole view to take its
    // presses, with a button of its own for the keys); the pointer still clicks it.
    bool Focusable() const { return _focusable; }
    void SetFocusable(bool focusable) { _focusable = focusable; }

    EventList<> onClick;

private:
    bool _interactable = true;
    bool _focusable = true;
};
