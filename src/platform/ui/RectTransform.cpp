/*
 * Computes where an element lies on the screen from its anchors, pivot, position and size. Resolve
 * is the core: it asks ParentLayout for the enclosing rectangle, which resolves that ancestor in
 * turn until a canvas or the bare screen ends the recursion. The corner, box and hit-test methods
 * all derive from its result. Nothing is cached, so changes show at once, but each query costs a
 * walk up the hierarchy.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"

namespace {
constexpr Vector2 Mul(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}
constexpr Vector2 ONE{1, 1};

Vector2 Apply(const Matrix4x4& m, Vector2 p) {
    Vector3 q = m.MultiplyPoint({p.x, p.y, 0});
    return {q.x, q.y};
}
}  // namespace

Vector2 RectTransform::OffsetMin() const {
    // Position {0, 0}, size delta {100, 100} and pivot {0.5, 0.5} give {-50, -50}.
    return _anchoredPosition - Mul(_sizeDelta, _pivot);
}

void RectTransform::SetOffsetMin(Vector2 offset) {
    Vector2 change = offset - OffsetMin();
    _sizeDelta -= change;
    // Moving the pivot by its share holds the far corner. From -50 to -30 on one axis with pivot
    // 0.5, the change is 20, the size delta goes from 100 to 80 and the position to 10, so the
    // maximum stays 10 + 40 = 50.
    _anchoredPosition += Mul(change, ONE - _pivot);
}

Vector2 RectTransform::OffsetMax() const {
    return _anchoredPosition + Mul(_sizeDelta, ONE - _pivot);
}

void RectTransform::SetOffsetMax(Vector2 offset) {
    Vector2 change = offset - OffsetMax();
    _sizeDelta += change;
    // The mirror case: raising the maximum from 50 to 70 gives size delta 120 and position 10, and
    // the minimum stays 10 - 60 = -50.
    _anchoredPosition += Mul(change, _pivot);
}

RectTransform::Layout RectTransform::CanvasLayout(const Canvas& canvas) {
    Matrix4x4 scale;
    scale.At(0, 0) = scale.At(1, 1) = canvas.ScaleFactor();
    return {canvas.CanvasRect(), scale};
}

RectTransform::Layout RectTransform::ParentLayout(const GameObject& object) {
    for (const Transform* t = object.transform().Parent(); t != nullptr; t = t->Parent()) {
        const GameObject& ancestor = t->gameObject();
        // The canvas is tested first because it overrides a RectTransform on the same object.
        // Ancestors with neither are passed over, and their rotation and scale have no effect.
        if (const Canvas* canvas = ancestor.GetComponent<Canvas>()) return CanvasLayout(*canvas);
        if (const RectTransform* rect = ancestor.GetComponent<RectTransform>()) return rect->Resolve();
    }
    return {Rect(0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())),
            Matrix4x4::Identity()};
}

RectTransform::Layout RectTransform::Resolve() const {
    if (const Canvas* canvas = gameObject().GetComponent<Canvas>()) return CanvasLayout(*canvas);
    Layout parent = ParentLayout(gameObject());
    // In a parent spanning -400 to 400, anchors 0.25 and 0.75 land at -200 and 200; a size delta
    // of 100 then makes the element 500 wide.
    Vector2 anchorMin = parent.rect.Min() + Mul(_anchorMin, parent.rect.Size());
    Vector2 anchorMax = parent.rect.Min() + Mul(_anchorMax, parent.rect.Size());
    Vector2 size = anchorMax - anchorMin + _sizeDelta;
    Vector2 pivotAt = anchorMin + Mul(anchorMax - anchorMin, _pivot) + _anchoredPosition;
    const Transform& t = transform();
    Matrix4x4 local = Matrix4x4::TRS({pivotAt.x, pivotAt.y, 0}, t.LocalRotation(), t.LocalScale());
    // The rectangle is laid around the pivot as origin, so the local rotation and scale turn about
    // it. The local matrix stands on the right because it applies before the parent's.
    return {Rect(-_pivot.x * size.x, -_pivot.y * size.y, size.x, size.y), parent.toScreen * local};
}

Rect RectTransform::LocalRect() const {
    return Resolve().rect;
}

Matrix4x4 RectTransform::LocalToScreenMatrix() const {
    return Resolve().toScreen;
}

std::array<Vector2, 4> RectTransform::ScreenCorners() const {
    Layout layout = Resolve();
    Vector2 min = layout.rect.Min(), max = layout.rect.Max();
    return {Apply(layout.toScreen, min), Apply(layout.toScreen, {min.x, max.y}), Apply(layout.toScreen, max),
            Apply(layout.toScreen, {max.x, min.y})};
}

Rect RectTransform::ScreenRect() const {
    auto corners = ScreenCorners();
    Vector2 min = corners[0], max = corners[0];
    for (Vector2 c : corners) {
        min = {std::min(min.x, c.x), std::min(min.y, c.y)};
        max = {std::max(max.x, c.x), std::max(max.y, c.y)};
    }
    return Rect::MinMax(min, max);
}

bool RectTransform::ContainsScreenPoint(Vector2 pixel) const {
    // The screen is an orthographic view of the canvas plane, so solving the matrix's 2x2 part for the local
    // point is exact even for elements tilted out of the plane.
    Layout layout = Resolve();
    const float* m = layout.toScreen.m;
    // Elements 0, 1, 4 and 5 are the 2x2 part, 12 and 13 the translation. At scale 2 and
    // translation 100, pixel x 130 gives dx 30, a determinant of 4 and local x 2 * 30 / 4 = 15.
    float det = m[0] * m[5] - m[4] * m[1];
    // An element seen edge-on or scaled to nothing covers no area; this also avoids dividing by
    // zero.
    if (std::fabs(det) < 1e-9f) return false;
    float dx = pixel.x - m[12], dy = pixel.y - m[13];
    Vector2 local{(m[5] * dx - m[4] * dy) / det, (m[0] * dy - m[1] * dx) / det};
    return layout.rect.Contains(local);
}
