/*
 * Checks the rules behind the UI drawing as plain functions, without a graphics context or a
 * frame. One group maps a sprite to the shape that stands in for it and computes the corner radius
 * or ring thickness in pixels; the other picks a font face by name and places a block of text in
 * its area. Most tests walk a table of inputs and expected results and share no state.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/render/Sprite.h"
#include "platform/render/Texture2D.h"
#include "platform/ui/gl/TextRules.h"
#include "platform/ui/gl/UiShapes.h"

namespace {

// A side of 1 makes the sprite a placeholder, a larger one real artwork; the sprite's rectangle
// stays 1 x 1 either way.
Sprite Named(std::string name, int textureSide = 1) {
    return {std::move(name), std::make_shared<Texture2D>(textureSide, textureSide), Rect(0, 0, 1, 1)};
}

TEST(UiShapesTest, APlaceholdersNameGivesItsShape) {
    // The mixed names pin down how matching works: the "_rounded" ending wins over the icon's
    // name, while "ui/ring" has to match in full, so "ui/ring_glow" is a plain rectangle.
    const struct {
        const char* name;
        UiShape shape;
    } cases[] = {{"ui/button_rounded", UiShape::RoundedRectangle},
                 {"ui/panel_rounded", UiShape::RoundedRectangle},
                 {"ui/ring", UiShape::Ring},
                 {"ui/rays", UiShape::Rays},
                 {"ui/icon_sound", UiShape::SoundIcon},
                 {"ui/icon_music", UiShape::MusicIcon},
                 {"ui/icon_vibration", UiShape::VibrationIcon},
                 {"ui/icon_settings", UiShape::SettingsIcon},
                 {"ui/icon_sound_rounded", UiShape::RoundedRectangle},
                 {"ui/dim", UiShape::Rectangle},
                 {"ui/ring_glow", UiShape::Rectangle},
                 {"", UiShape::Rectangle}};
    for (const auto& c : cases) {
        const Sprite sprite = Named(c.name);
        EXPECT_EQ(ShapeOf(&sprite), c.shape) << c.name;
    }
    // A sprite without a texture still counts as a placeholder and gets its shape from the name.
    const Sprite noTexture{"ui/ring", nullptr, {}};
    EXPECT_EQ(ShapeOf(&noTexture), UiShape::Ring);
    // With a 4 x 4 texture the name no longer counts: the artwork brings its own outline.
    const Sprite artwork = Named("ui/button_rounded", 4);
    EXPECT_EQ(ShapeOf(&artwork), UiShape::Rectangle);
    EXPECT_EQ(ShapeOf(nullptr), UiShape::Rectangle);
}

TEST(UiShapesTest, CornersAreFixedInCanvasUnitsUntilTheyMakeAPill) {
    EXPECT_FLOAT_EQ(ShapeSizePx(UiShape::RoundedRectangle, {800, 1000}, 0.5f), CORNER_RADIUS * 0.5f);
    // The radius is capped at half the shorter side: 20 / 2 = 10, which rounds the ends
    // completely.
    EXPECT_FLOAT_EQ(ShapeSizePx(UiShape::RoundedRectangle, {200, 20}, 1.0f), 10.0f);
    // Unlike the corner radius, the thickness is a share of the shorter side, 200 here.
    EXPECT_FLOAT_EQ(ShapeSizePx(UiShape::Ring, {300, 200}, 1.0f), RING_THICKNESS * 200);
    EXPECT_FLOAT_EQ(ShapeSizePx(UiShape::Rectangle, {300, 200}, 1.0f), 0.0f);
    // A negative size must give 0, not a negative radius.
    EXPECT_FLOAT_EQ(ShapeSizePx(UiShape::RoundedRectangle, {-5, 20}, 1.0f), 0.0f);
}

TEST(TextRulesTest, TheBuiltInFontAndBoldNamesTakeTheBoldFace) {
    EXPECT_EQ(FaceOf(Text::BUILTIN_FONT), FontFace::Bold);
    EXPECT_EQ(FaceOf("Roboto-Bold.ttf"), FontFace::Bold);
    EXPECT_EQ(FaceOf("Roboto-Regular.ttf"), FontFace::Regular);
    EXPECT_EQ(FaceOf(""), FontFace::Regular);
}

TEST(TextRulesTest, AlignmentPlacesTheBlockInTheArea) {
    // The area spans x 10 to 110 and y 20 to 70. A 40 x 10 block therefore starts at x 10, 10 +
    // (100 - 40) / 2 = 40 or 110 - 40 = 70, and at y 20, 20 + (50 - 10) / 2 = 40 or 70 - 10 = 60.
    // The same centring puts a block 120 wide at 10 + (100 - 120) / 2 = 0.
    const Rect area{10, 20, 100, 50};
    const Vector2 size{40, 10};
    const struct {
        TextAnchor anchor;
        Vector2 min;
    } cases[] = {{TextAnchor::UpperLeft, {10, 60}},    {TextAnchor::UpperCenter, {40, 60}},
                 {TextAnchor::UpperRight, {70, 60}},   {TextAnchor::MiddleLeft, {10, 40}},
                 {TextAnchor::MiddleCenter, {40, 40}}, {TextAnchor::MiddleRight, {70, 40}},
                 {TextAnchor::LowerLeft, {10, 20}},    {TextAnchor::LowerCenter, {40, 20}},
                 {TextAnchor::LowerRight, {70, 20}}};
    for (const auto& c : cases) {
        const Rect placed = AlignIn(area, size, c.anchor);
        EXPECT_EQ(placed.Min(), c.min) << ToString(c.anchor);
        EXPECT_EQ(placed.Size(), size);
    }
    // Larger than the area: centred, sticking out evenly.
    EXPECT_EQ(AlignIn(area, {120, 10}, TextAnchor::MiddleCenter).Min(), Vector2(0, 40));
}

}  // namespace
