#pragma once
// Something an interface element draws into its RectTransform: a picture or a text. A graphic with the
// raycast-target flag also takes pointer presses (see UiEventSystem). Drawing order is the hierarchy's:
// a parent before its children, siblings in order, so later ones are on top.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class RectTransform;

class Graphic : public Component {
public:
    Color GetColor() const { return _color; }
    void SetColor(Color color) { _color = color; }
    bool RaycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool target) { _raycastTarget = target; }

    // The rectangle on the same object; a graphic without one is neither drawn nor hit.
    RectTransform* rectTransform() const;

protected:
    Graphic() = default;
    Graphic(const Graphic&) = default;

private:
    Color _color = Color::White();
    bool _raycastTarget = true;
};
