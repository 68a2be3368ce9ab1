/*
 * Checks the arithmetic that turns anchors, pivot, position, size and scale into a rectangle in
 * screen pixels, with the origin at the bottom left and y pointing up. A table of cases builds a
 * canvas, an optional scaler and an optional parent around one element and compares the resulting
 * rectangle. The remaining tests cover what a single rectangle cannot show: changing offsets one
 * after another, rotation, the canvas object's own rectangle and scaler settings that are refused
 * or clamped. Unless a test sets another screen, the expected values assume 1080 x 1920.
 */
#include <cmath>
#include <optional>
#include <vector>

#include "UiTestSupport.h"
#include "gtest/gtest.h"
#include "platform/ui/CanvasScaler.h"
#include "support/EngineTest.h"

namespace {

using ScaleMode = CanvasScaler::ScaleMode;

// The default reference equals the default screen, so a case in ScaleWithScreenSize that changes
// neither has a factor of 1.
struct ScalerSetup {
    ScaleMode mode = ScaleMode::ConstantPixelSize;
    float factor = 1;
    Vector2 reference{1080, 1920};
    float match = 0;
    CanvasScaler::ScreenMatchMode matchMode = CanvasScaler::ScreenMatchMode::MatchWidthOrHeight;
};

// Cases name their fields, and C++ requires designated initializers to follow the order of
// declaration, so moving a field here breaks the table. Without a scaler one unit is one pixel;
// without a parent the element lies directly on the canvas.
struct LayoutCase {
    const char* name;
    int screenWidth = 1080, screenHeight = 1920;
    std::optional<ScalerSetup> scaler = {};
    std::optional<RectSetup> parent = {};  // between the canvas and the element
    RectSetup element = {};
    Vector3 elementScale{1, 1, 1};
    Rect expected;  // screen pixels
};

// On each axis the size is the anchor span times the parent's size plus sizeDelta. The pivot lies
// at its own fraction of the anchor span, moved by anchoredPosition, and the lower edge is the
// pivot point minus pivot times size. For the stretched margin case the width is 1080 - 60 = 1020
// and x is 540 - 10 - 510 = 20; the height is 1920 - 80 = 1840 and y is 960 - 10 - 920 = 30. In
// the nested cases the parent spans 400 x 200 from (440, 860), so an element of 50 pinned to its
// top right starts at (790, 1010).
const std::vector<LayoutCase> CASES = {
    {.name = "centred point anchors, default size", .expected = {490, 910, 100, 100}},
    {.name = "bottom-left anchor and pivot",
     .element = {.anchorMin = {0, 0},
                 .anchorMax = {0, 0},
                 .pivot = {0, 0},
                 .anchoredPosition = {10, 20},
                 .sizeDelta = {200, 50}},
     .expected = {10, 20, 200, 50}},
    {.name = "top-right anchor and pivot, moved inwards",
     .element = {.anchorMin = {1, 1},
                 .anchorMax = {1, 1},
                 .pivot = {1, 1},
                 .anchoredPosition = {-10, -10},
                 .sizeDelta = {100, 40}},
     .expected = {970, 1870, 100, 40}},
    {.name = "pivot at the bottom right of a centred element",
     .element = {.pivot = {1, 0}},
     .expected = {440, 960, 100, 100}},
    {.name = "stretched over the whole canvas",
     .element = {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}},
     .expected = {0, 0, 1080, 1920}},
    {.name = "stretched with a margin (size delta shrinks, position shifts)",
     .element =
         {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .anchoredPosition = {-10, -10}, .sizeDelta = {-60, -80}},
     .expected = {20, 30, 1020, 1840}},
    {.name = "stretched across, fixed height at the top",
     .element = {.anchorMin = {0, 1}, .anchorMax = {1, 1}, .pivot = {0.5f, 1}, .sizeDelta = {0, 150}},
     .expected = {0, 1770, 1080, 150}},
    {.name = "scaled about a centred pivot", .elementScale = {0.5f, 0.5f, 1}, .expected = {515, 935, 50, 50}},
    {.name = "scaled about a corner pivot",
     .element = {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}},
     .elementScale = {2, 3, 1},
     .expected = {0, 0, 200, 300}},
    {.name = "nested: stretched over the left half of its parent",
     .parent = RectSetup{.anchoredPosition = {100, 0}, .sizeDelta = {400, 200}},
     .element = {.anchorMin = {0, 0}, .anchorMax = {0.5f, 1}, .sizeDelta = {0, 0}},
     .expected = {440, 860, 200, 200}},
    {.name = "nested: pinned into its parent's top-right corner",
     .parent = RectSetup{.anchoredPosition = {100, 0}, .sizeDelta = {400, 200}},
     .element = {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .sizeDelta = {50, 50}},
     .expected = {790, 1010, 50, 50}},
    {.name = "nested inside a parent stretched with a margin",
     .parent = RectSetup{.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {-100, -100}},
     .element = {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .sizeDelta = {10, 10}},
     .expected = {50, 50, 10, 10}},
    {.name = "constant pixel size, factor 2: units become two pixels",
     .scaler = ScalerSetup{.factor = 2},
     .element = {.anchorMin = {0, 0},
                 .anchorMax = {0, 0},
                 .pivot = {0, 0},
                 .anchoredPosition = {10, 10},
                 .sizeDelta = {100, 50}},
     .expected = {20, 20, 200, 100}},
    {.name = "constant pixel size, factor 2: stretched still fills the screen",
     .scaler = ScalerSetup{.factor = 2},
     .element = {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {0, 0}},
     .expected = {0, 0, 1080, 1920}},
    {.name = "scale with screen size at the reference resolution",
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize, .match = 0.5f},
     .expected = {490, 910, 100, 100}},
    {.name = "scale with screen size, same aspect, larger screen",
     .screenWidth = 1440,
     .screenHeight = 2560,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize, .match = 0.5f},
     .expected = {720 - 200.0f / 3, 1280 - 200.0f / 3, 400.0f / 3, 400.0f / 3}},
    {.name = "tall screen, match 0 follows the width",
     .screenWidth = 1080,
     .screenHeight = 2340,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize},
     .expected = {490, 1120, 100, 100}},
    {.name = "tall screen, match 1 follows the height",
     .screenWidth = 1080,
     .screenHeight = 2340,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize, .match = 1},
     .expected = {540 - 60.9375f, 1170 - 60.9375f, 121.875f, 121.875f}},
    {.name = "tall screen, match 0.5 takes the geometric mean",
     .screenWidth = 1080,
     .screenHeight = 2340,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize, .match = 0.5f},
     .expected = {540 - 55.1985f, 1170 - 55.1985f, 110.397f, 110.397f}},
    // Expand takes the smaller ratio, so the whole reference area fits on either screen.
    {.name = "landscape against a portrait reference, expand follows the height",
     .screenWidth = 2400,
     .screenHeight = 1080,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize,
                           .matchMode = CanvasScaler::ScreenMatchMode::Expand},
     .element = {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .sizeDelta = {160, 160}},
     .expected = {0, 0, 90, 90}},
    {.name = "tall screen, expand follows the width",
     .screenWidth = 1080,
     .screenHeight = 2520,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize,
                           .matchMode = CanvasScaler::ScreenMatchMode::Expand},
     .element = {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .sizeDelta = {100, 100}},
     .expected = {0, 0, 100, 100}},
    {.name = "landscape against a portrait reference, match 0",
     .screenWidth = 2400,
     .screenHeight = 1080,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize},
     .element = {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .sizeDelta = {90, 90}},
     .expected = {0, 0, 200, 200}},
    {.name = "landscape against a portrait reference, match 1",
     .screenWidth = 2400,
     .screenHeight = 1080,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize, .match = 1},
     .element = {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .sizeDelta = {160, 160}},
     .expected = {0, 0, 90, 90}},
    {.name = "landscape against a portrait reference, match 0.5",
     .screenWidth = 2400,
     .screenHeight = 1080,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize, .match = 0.5f},
     .element = {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}},
     .expected = {0, 0, 111.803f, 111.803f}},
    {.name = "scaled canvas: stretched child keeps the screen, a margin scales",
     .screenWidth = 2160,
     .screenHeight = 3840,
     .scaler = ScalerSetup{.mode = ScaleMode::ScaleWithScreenSize},
     .element = {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .sizeDelta = {-100, -100}},
     .expected = {100, 100, 1960, 3640}},
};

class RectLayoutTest : public EngineTest {};

TEST_F(RectLayoutTest, ResolvesEachCaseToItsScreenRectangle) {
    for (const LayoutCase& c : CASES) {
        SCOPED_TRACE(c.name);
        // The screen size is in place before the canvas is built and stays until after it is
        // destroyed, so the layout never sees the size of another case.
        ScopedScreen screen(c.screenWidth, c.screenHeight);
        Canvas* canvas = MakeCanvas("canvas");
        if (c.scaler) {
            // With ScaleWithScreenSize the factor comes from two ratios, screen width and height
            // over the reference. On 2400 x 1080 against 1080 x 1920 they are 2.2222 and 0.5625.
            // Match 0 takes the first, so 90 units become 200 pixels; match 1 takes the second, so
            // 160 become 90. Match 0.5 takes the square root of their product, 1.11803, so 100
            // become 111.803.
            auto* scaler = canvas->gameObject().AddComponent<CanvasScaler>();
            scaler->SetUiScaleMode(c.scaler->mode);
            scaler->SetScaleFactor(c.scaler->factor);
            scaler->SetReferenceResolution(c.scaler->reference);
            scaler->SetMatchWidthOrHeight(c.scaler->match);
            scaler->SetScreenMatchMode(c.scaler->matchMode);
        }
        Transform* parent = &canvas->transform();
        // The element then hangs from this rectangle, so its anchors refer to the parent and no
        // longer to the canvas.
        if (c.parent) parent = &MakeRect("parent", *parent, *c.parent)->transform();
        RectTransform* element = MakeRect("element", *parent, c.element);
        // Scaling keeps the pivot point fixed: 100 units halved about the centre at 540 start at
        // 515, while a pivot in the corner leaves that corner in place.
        element->transform().SetLocalScale(c.elementScale);
        ExpectRectNear(element->ScreenRect(), c.expected);
        // Takes the parent and the element with it, so each case starts without leftover canvases.
        DestroyImmediate(&canvas->gameObject());
    }
}

TEST_F(RectLayoutTest, SettingOneOffsetKeepsTheOppositeCorner) {
    Canvas* canvas = MakeCanvas("canvas");
    // The values are the two anchors, the pivot, the position and the size, in that order. The
    // offsets start at 7 - 0.25 * 40 = -3 and -3 - 0.75 * 20 = -18 for the lower corner, and at 37
    // and 2 for the upper one.
    RectTransform* rect = MakeRect("rect", canvas->transform(),
                                   {{0.2f, 0.1f}, {0.6f, 0.3f}, {0.25f, 0.75f}, {7, -3}, {40, 20}});
    Vector2 max = rect->OffsetMax();
    // Moving one corner alone has to change both size and position. The upper corner stays at (37,
    // 2), so the size delta becomes 42 x -10; a negative one is valid here because the anchor span
    // is added to it.
    rect->SetOffsetMin({-5, 12});
    EXPECT_EQ(rect->OffsetMin(), (Vector2{-5, 12}));
    EXPECT_NEAR(rect->OffsetMax().x, max.x, 1e-4f);
    EXPECT_NEAR(rect->OffsetMax().y, max.y, 1e-4f);
    // The same rule the other way round: the lower corner must stay at (-5, 12), within rounding.
    rect->SetOffsetMax({30, 8});
    EXPECT_NEAR(rect->OffsetMin().x, -5, 1e-4f);
    EXPECT_NEAR(rect->OffsetMin().y, 12, 1e-4f);
    // Anchors span 0.4 x 0.2 of the 1080 x 1920 screen from (216, 192).
    ExpectRectNear(rect->ScreenRect(), {216 - 5, 192 + 12, 432 + 30 + 5, 384 + 8 - 12});
}

// The ads layer's banner strip: laid out by setting offsets, then pivot and position, in that order.
TEST_F(RectLayoutTest, BannerStripSequenceGivesAFullWidthStripAtEitherEdge) {
    // About 131.14 units, the height expected of the strip at both edges.
    const float h = 420.0f / 3.2026143f;
    for (float edge : {0.0f, 1.0f}) {
        SCOPED_TRACE(edge);
        Canvas* canvas = MakeCanvas("BannerOverlayCanvas", 125);
        RectTransform* strip =
            GameObject::Create("ImageBannerOverlay", &canvas->transform())->AddComponent<RectTransform>();
        // Both anchors share the same y, so the strip stretches across the width while its height
        // comes from the offsets alone.
        strip->SetAnchorMin({0, edge});
        strip->SetAnchorMax({1, edge});
        // The two offsets fix the height at h but put the strip above the edge line, which for the
        // top edge is beyond the screen.
        strip->SetOffsetMax({0, h});
        strip->SetOffsetMin({0, 0});
        // A pivot equal to the edge and a position of 0 then place the strip's own edge on the
        // screen's edge. At the top it covers 1920 - h to 1920, at the bottom 0 to h. Setting the
        // position before the pivot changes would refer it to another point of the strip.
        strip->SetPivot({0.5f, edge});
        strip->SetAnchoredPosition({0, 0});
        ExpectRectNear(strip->ScreenRect(), {0, edge * (1920 - h), 1080, h});
        EXPECT_NEAR(h, 131.1f, 0.05f);
        DestroyImmediate(&canvas->gameObject());
    }
}

TEST_F(RectLayoutTest, RotationTurnsAboutThePivotAndHitsFollowTheTurnedRectangle) {
    Canvas* canvas = MakeCanvas("canvas");
    RectTransform* rect = MakeRect("bar", canvas->transform(), {.sizeDelta = {200, 100}});
    rect->transform().SetLocalEulerAngles({0, 0, 90});
    // The bar covered 440 to 640 by 910 to 1010. Turned a quarter about its centre at (540, 960)
    // it covers 490 to 590 by 860 to 1060.
    ExpectRectNear(rect->ScreenRect(), {490, 860, 100, 200});
    EXPECT_TRUE(rect->ContainsScreenPoint({540, 1050}));  // inside only once turned
    EXPECT_FALSE(rect->ContainsScreenPoint({625, 960}));  // inside only before turning
    auto corners = rect->ScreenCorners();                 // the bottom-left corner went to the bottom right
    // The corner lay at (-100, -50) from the pivot. A quarter turn anticlockwise takes that to
    // (50, -100), which gives (590, 860).
    EXPECT_NEAR(corners[0].x, 590, 1e-3f);
    EXPECT_NEAR(corners[0].y, 860, 1e-3f);
}

TEST_F(RectLayoutTest, TheCanvasObjectFillsTheScreenWhateverItsOwnRectSays) {
    ScopedScreen screen(800, 600);
    Canvas* canvas = MakeCanvas("canvas");
    auto* own = canvas->gameObject().AddComponent<RectTransform>();
    // This size must have no effect, since the canvas object takes its rectangle from the screen.
    own->SetSizeDelta({10, 10});
    ExpectRectNear(own->ScreenRect(), {0, 0, 800, 600});
    // A plain object between two elements does not take part in the layout.
    GameObject* group = GameObject::Create("group", &canvas->transform());
    // The group has no RectTransform, so its scale of 3 is ignored and the child is centred on the
    // canvas at its plain size: 400 - 50 = 350 and 300 - 50 = 250.
    group->transform().SetLocalScale({3, 3, 3});
    RectTransform* child = MakeRect("child", group->transform());
    ExpectRectNear(child->ScreenRect(), {350, 250, 100, 100});
}

TEST_F(RectLayoutTest, ScalerRejectsSettingsItCannotUse) {
    Canvas* canvas = MakeCanvas("canvas");
    auto* scaler = canvas->gameObject().AddComponent<CanvasScaler>();
    // A factor of 0 and a reference with no width are refused with a log line each, and the
    // previous values stay. A match outside 0 to 1 is clamped without a message, which is why only
    // two lines are counted below.
    scaler->SetScaleFactor(0);
    scaler->SetReferenceResolution({0, 100});
    scaler->SetMatchWidthOrHeight(1.5f);
    EXPECT_EQ(scaler->ScaleFactor(), 1.0f);
    EXPECT_EQ(scaler->ReferenceResolution(), (Vector2{800, 600}));
    EXPECT_EQ(scaler->MatchWidthOrHeight(), 1.0f);
    // NaN compares false with both limits, so a clamp built on comparisons alone could let it
    // through; it has to come out as 0.
    scaler->SetMatchWidthOrHeight(std::nanf(""));
    EXPECT_EQ(scaler->MatchWidthOrHeight(), 0.0f);
    EXPECT_EQ(log.Count("CanvasScaler: ignoring"), 2u);
    EXPECT_EQ(ToString(ScaleMode::ScaleWithScreenSize), "ScaleWithScreenSize");
}

}  // namespace
