#pragma once
// The rectangle an interface element fills, laid out against its parent's rectangle.
//
// Anchors are fractions of the parent rectangle: equal min and max pin a point, different ones stretch
// between two. The size is the anchors' span plus the size delta. The pivot (a fraction of the element's own
// rectangle) sits at the anchors' reference point (their span interpolated by the pivot) moved by the
// anchored position. Offsets are the distances of the element's corners from its anchors' corners, another
// view of anchored position and size delta. Positions and sizes are in canvas units.
//
// The parent rectangle is that of the nearest ancestor with a RectTransform or a Canvas; a canvas's is the
// whole screen in canvas units, and an object with a Canvas fills it whatever its own fields say. Local
// rotation and scale come from the object's Transform and turn about the pivot; its local position is not
// used. Without any canvas above it an element is laid out on the screen at scale 1.
#include <array>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/Rect.h"

class Canvas;

class RectTransform : public Copyable<RectTransform> {
public:
    Vector2 AnchorMin() const { return _anchorMin; }
    void SetAnchorMin(Vector2 anchor) { _anchorMin = anchor; }
    Vector2 AnchorMax() const { return _anchorMax; }
    void SetAnchorMax(Vector2 anchor) { _anchorMax = anchor; }
    // Changing the pivot keeps the anchored position, so the rectangle moves.
    Vector2 Pivot() const { return _pivot; }
    void SetPivot(Vector2 pivot) { _pivot = pivot; }
    Vector2 AnchoredPosition() const { return _anchoredPosition; }
    void SetAnchoredPosition(Vector2 position) { _anchoredPosition = position; }
    Vector2 SizeDelta() const { return _sizeDelta; }
    void SetSizeDelta(Vector2 size) { _sizeDelta = size; }
    // Setting one offset keeps the opposite corner in place.
    Vector2 OffsetMin() const;
    void SetOffsetMin(Vector2 offset);
    Vector2 OffsetMax() const;
    void SetOffsetMax(Vector2 offset);

    // The rectangle in its own space: canvas units, origin at the pivot.
    Rect LocalRect() const;
    // From its own space to screen pixels (origin bottom left, y up); z is not used.
    Matrix4x4 LocalToScreenMatrix() const;
    // Bottom left, top left, top right, bottom right, in screen pixels.
    std::array<Vector2, 4> ScreenCorners() const;
    // The screen-pixel box around the corners: the rectangle itself when nothing is rotated.
    Rect ScreenRect() const;
    bool ContainsScreenPoint(Vector2 pixel) const;

private:
    struct Layout {
        Rect rect;
        Matrix4x4 toScreen;
    };
    // The rectangle and its mapping to the screen, resolved through the ancestors.
    Layout Resolve() const;
    static Layout CanvasLayout(const Canvas& canvas);
    static Layout ParentLayout(const GameObject& object);

    Vector2 _anchorMin{0.5f, 0.5f};
    Vector2 _anchorMax{0.5f, 0.5f};
    Vector2 _pivot{0.5f, 0.5f};
    Vector2 _anchoredPosition;
    Vector2 _sizeDelta{100, 100};
};
