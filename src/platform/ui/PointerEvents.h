#pragma once
// Components that take pointer presses. UiEventSystem sends a press to the nearest object, at or above the
// topmost raycast target under the pointer, that has an active and enabled Button or PointerDownHandler.
#include "platform/engine/Math.h"

struct PointerEventData {
    Vector2 position;  // pixels, origin bottom left
};

// Mixed into a component: `class TapArea : public Copyable<TapArea>, public PointerDownHandler`.
class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& eventData) = 0;
};
