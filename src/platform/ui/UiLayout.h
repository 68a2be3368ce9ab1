#pragma once
// Building interface elements in code: where an element sits in its parent, and the element itself.
//
//   GameObject* title = CreateElement("Title", panel, Centered({0, 440}, {800, 130}));
//   Text* hint = CreateLabel("Hint", panel, Centered({0, -300}, {800, 90}), "Tap", 48, Color::White());
#include <string>
#include <string_view>

#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/ui/Text.h"

// Anchors (fractions of the parent), then position and size in canvas units; a stretched element fills its
// anchors' span grown by the size.
struct Placement {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 position;
    Vector2 size;
    Vector2 pivot{0.5f, 0.5f};
};

inline Placement Fill() {
    return {{0, 0}, {1, 1}, {}, {}};
}
// Stretched between two anchors.
inline Placement Span(Vector2 anchorMin, Vector2 anchorMax) {
    return {anchorMin, anchorMax, {}, {}};
}
inline Placement At(Vector2 anchor, Vector2 position, Vector2 size) {
    return {anchor, anchor, position, size};
}
inline Placement Centered(Vector2 position, Vector2 size) {
    return At({0.5f, 0.5f}, position, size);
}

// A new object under `parent` with a RectTransform laid out as placed.
GameObject* CreateElement(std::string name, GameObject& parent, const Placement& placement);

// A label on a new element: one line of text unless the text breaks it, taking no presses.
Text* CreateLabel(std::string name, GameObject& parent, const Placement& placement, std::string_view text,
                  int fontSize, Color color, TextAnchor alignment = TextAnchor::MiddleCenter);
