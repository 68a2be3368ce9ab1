/*
 * MakeCanvas creates a parentless object with a canvas, and MakeRect hangs elements under its
 * transform, placed by a RectSetup. Tests add their graphics to the rectangle MakeRect returns.
 */
#pragma once
// Building blocks for interface tests: a screen size for the length of a test, and elements on canvases.
#include <string>

#include "gtest/gtest.h"

#include "platform/engine/GameObject.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

// Sets the screen for one test and puts the default back afterwards.
class ScopedScreen {
public:
    // The earlier resolution is not remembered, so after a nested scope ends the default applies,
    // not the outer scope's size.
    ScopedScreen(int width, int height) { Screen::SetResolution(width, height); }
    ~ScopedScreen() { Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT); }
    // A copy would reset the screen a second time, when it is destroyed.
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;
};

// The defaults describe a 100 x 100 element centred on its parent. Where the two anchors differ,
// sizeDelta is added to the span between them.
struct RectSetup {
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{0, 0};
    Vector2 sizeDelta{100, 100};
};

inline Canvas* MakeCanvas(const std::string& name, int sortingOrder = 0) {
    Canvas* canvas = GameObject::Create(name)->AddComponent<Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    return canvas;
}

inline RectTransform* MakeRect(const std::string& name, Transform& parent, const RectSetup& setup = {}) {
    RectTransform* rect = GameObject::Create(name, &parent)->AddComponent<RectTransform>();
    rect->SetAnchorMin(setup.anchorMin);
    rect->SetAnchorMax(setup.anchorMax);
    rect->SetPivot(setup.pivot);
    rect->SetAnchoredPosition(setup.anchoredPosition);
    rect->SetSizeDelta(setup.sizeDelta);
    return rect;
}

// Compares each field on its own, so a failure shows which one is off.
inline void ExpectRectNear(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}
