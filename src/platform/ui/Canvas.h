#pragma once
// A screen-space overlay: a root of interface layout that covers the whole screen, drawn over the 3D scene.
// Canvases are drawn, and take presses, by sorting order (higher on top); among equal orders the one made
// later is on top. A canvas nested under another one is laid out and sorted on its own, like a root.
#include "platform/engine/Component.h"
#include "platform/render/Rect.h"

class Canvas : public Copyable<Canvas> {
public:
    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    // Screen pixels per canvas unit: the CanvasScaler's on the same object, or 1 without one.
    float ScaleFactor() const;
    // The whole screen in canvas units, origin at the bottom left.
    Rect CanvasRect() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    int _sortingOrder = 0;
};
