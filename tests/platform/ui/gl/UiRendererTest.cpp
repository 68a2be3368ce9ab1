/*
 * Draws small canvases through the real UI renderer and judges the result by the pixels that come
 * back and by the renderer's own counts of the last frame. A test builds its scene with the
 * fixture's NewCanvas, AddImage and AddText, calls Render, and then compares areas or single
 * points with the expected colours. Coordinates start at the bottom left with y pointing up, both
 * for rectangles and for pixel lookups. LastFrame describes the most recent Render only, so a test
 * that renders twice has to read it between the two calls if it wants the first frame's counts.
 */
#include "platform/ui/gl/UiRenderer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>
#include <vector>

#include "UiDrawFixture.h"
#include "platform/render/gl/GlApi.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/gl/UiTextures.h"

namespace {

// Fully saturated, opaque colours, far enough apart that a pixel of one image cannot pass for that
// of another within the tolerance.
constexpr Color RED{1, 0, 0, 1};
constexpr Color GREEN{0, 1, 0, 1};
constexpr Color BLUE{0, 0, 1, 1};
constexpr Color WHITE = Color::White();

using gltest::Pixels;

// Pixels of exactly this colour (within the tolerance) over the whole area.
int CountNear(const Pixels& pixels, Rect area, Color color) {
    // Callers compare the result with Area for "all of it" or with 0 for "none of it", so one
    // wrong pixel fails the check.
    return pixels.Count(area, [&](Color c) { return Near(c, color); });
}

// The cast drops fractions, so a comparison with a pixel count needs rectangles with whole-number
// sides.
int Area(Rect area) {
    return static_cast<int>(area.width * area.height);
}

// The area shrunk on every side, away from antialiased edges.
Rect Inset(Rect area, float by) {
    // Each side loses `by` twice: a 40 x 40 area inset by 1 is 38 x 38, or 1444 pixels. `by` has
    // to stay below half the shorter side, or the size turns negative.
    return {area.x + by, area.y + by, area.width - 2 * by, area.height - 2 * by};
}

TEST_F(UiDrawTest, ImagesFillsAndATextLandWhereTheirRectanglesAreOverWhatWasThere) {
    GameObject* canvas = NewCanvas();
    const Rect plain{10, 10, 60, 40};
    const Rect bar{90, 10, 80, 40};
    const Rect dial{200, 10, 80, 80};
    const Rect label{10, 150, 200, 60};
    AddImage(*canvas, plain, RED);
    Image* half = AddImage(*canvas, bar, GREEN, "ui/bar");
    // Half of the 80 pixel bar is filled, from the left as no origin is set: x 90 to 130 is green
    // and 130 to 170 keeps the background.
    half->SetFillMethod(FillMethod::Horizontal);
    half->SetFillAmount(0.5f);
    Image* quarter = AddImage(*canvas, dial, BLUE, "ui/dial");
    quarter->SetFillMethod(FillMethod::Radial360);
    // Origin 2 starts the sweep at the top. The dial's centre is (240, 50), so a quarter turn
    // covers the 40 x 40 square whose bottom left corner is that point.
    quarter->SetFillOrigin(2);
    quarter->SetFillAmount(0.25f);
    AddText(*canvas, label, "HELLO", 32);

    const Pixels pixels = Render();

    EXPECT_EQ(CountNear(pixels, plain, RED), Area(plain));
    EXPECT_EQ(CountNear(pixels, Inset({90, 10, 40, 40}, 1), GREEN), Area(Inset({90, 10, 40, 40}, 1)));
    EXPECT_EQ(CountNear(pixels, Inset({130, 10, 40, 40}, 1), BACKGROUND), Area(Inset({130, 10, 40, 40}, 1)));
    // From the top, clockwise: a quarter turn is the top right quadrant.
    const Rect topRight = Inset({240, 50, 40, 40}, 2);
    EXPECT_EQ(CountNear(pixels, topRight, BLUE), Area(topRight));
    // The other three quadrants. Two pixels are left out on each side because the edges of the
    // sweep run along the quadrants' borders.
    for (Rect empty : {Rect{200, 50, 40, 40}, Rect{200, 10, 40, 40}, Rect{240, 10, 40, 40}})
        EXPECT_EQ(CountNear(pixels, Inset(empty, 2), BLUE), 0);

    // The two bounds tell glyphs from both an empty label and a solid block: the label has 200 x
    // 60 = 12000 pixels, so between 200 and 6000 of them may be white.
    const int glyphs = pixels.Count(label, [](Color c) { return Near(c, WHITE, 0.1f); });
    EXPECT_GT(glyphs, 200);
    EXPECT_LT(glyphs, Area(label) / 2);
    // The images end at y 90, so above y 100 only the text can be lit. Subtracting the label's own
    // pixels leaves what spilled over its rectangle.
    const int outsideLabel = pixels.Count({0, 100, WIDTH, HEIGHT - 100.0f}, Lit) - pixels.Count(label, Lit);
    EXPECT_EQ(outsideLabel, 0);
    // Nothing drawn here, so what was in the framebuffer shows.
    EXPECT_EQ(CountNear(pixels, {0, 100, WIDTH, 40}, BACKGROUND), WIDTH * 40);
    // Three images, the text and its shadow make 5.
    EXPECT_EQ(renderer->LastFrame().quads, 5);  // the white label's shadow is one more
    EXPECT_EQ(renderer->LastFrame().drawCalls, 1);
}

// Placeholders, shapes, fills, artwork and labels of every language share one texture: one draw call.
TEST_F(UiDrawTest, AScreenOfShapesArtworkAndLabelsInSeveralLanguagesIsOneDrawCall) {
    GameObject* canvas = NewCanvas();
    AddImage(*canvas, {0, 0, WIDTH, HEIGHT}, BLUE, "ui/panel_rounded");
    // The texture is red and the image's tint white, so red pixels on screen prove that the texels
    // were sampled and not just the tint drawn.
    auto artwork = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) artwork->SetPixel(x, y, RED);
    AddImage(*canvas, {300, 220, 20, 20}, WHITE)
        ->SetSprite(Sprite::Create(artwork, {0, 0, 4, 4}, {0.5f, 0.5f}, 100));
    // The last label reaches x 310 and y 225 and so overlaps the artwork's corner by 10 x 5
    // pixels. Its picture is a ring, which leaves the corners of its rectangle empty, so the
    // artwork still shows all its 400 red pixels.
    const Rect labels[] = {{10, 10, 300, 50}, {10, 65, 300, 50}, {10, 120, 300, 50}, {10, 175, 300, 50}};
    const char* texts[] = {"WEITERSPIELEN? ÄÖÜ", "RÉGLAGES ÉÈÇ", "¿JUGAR? ÑÁ", "LEVEL 1"};
    for (int i = 0; i < 4; ++i) {
        // Rounded rectangles and rings alternate, each with a radial fill, so that a change of
        // shape or of fill method between neighbours would show up as an extra draw call.
        AddImage(*canvas, labels[i], GREEN, i % 2 == 0 ? "ui/button_rounded" : "ui/ring")
            ->SetFillMethod(FillMethod::Radial360);
        AddText(*canvas, labels[i], texts[i], 30);
    }

    const Pixels pixels = Render();

    EXPECT_EQ(renderer->LastFrame().drawCalls, 1);
    // The panel and the artwork are 2 quads; each of the four labels adds its image, its text and
    // the text's shadow, which makes 14.
    EXPECT_EQ(renderer->LastFrame().quads, 2 + 4 * 3);
    EXPECT_EQ(CountNear(pixels, {300, 220, 20, 20}, RED), 20 * 20);
    for (const Rect& label : labels)
        EXPECT_GT(pixels.Count(label, [](Color c) { return Near(c, WHITE, 0.1f); }), 100);
}

// A picture that makes the atlas grow in the middle of a frame leaves the labels collected before it
// reading the same texels: the frame looks like the next one, drawn with the atlas already grown.
TEST_F(UiDrawTest, TheAtlasGrowingInTheMiddleOfAFrameMovesNoLabel) {
    // The order of the additions matters: the label has to be collected before the picture forces
    // the atlas to grow, or there would be nothing to move.
    GameObject* canvas = NewCanvas();
    const Rect label{10, 120, 300, 100};
    AddText(*canvas, label, "FIRST", 60);
    // The widest picture that still goes into the atlas; one texel more gets a texture of its own,
    // as the next test shows.
    const int wide = SpriteTextures::ATLAS_LIMIT;
    auto artwork = std::make_shared<Texture2D>(wide, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < wide; ++x) artwork->SetPixel(x, y, GREEN);
    AddImage(*canvas, {0, 0, WIDTH, 100}, WHITE)
        ->SetSprite(std::make_shared<const Sprite>(Sprite{"wide", artwork, Rect(0, 0, wide, 2)}));

    // The atlas grows during the first frame and is already large enough in the second, which
    // makes the second the reference.
    const Pixels growing = Render();
    const Pixels grown = Render();

    EXPECT_EQ(renderer->LastFrame().drawCalls, 1);
    // Guards the comparison below, which two frames without any text would pass as well.
    EXPECT_GT(growing.Count(label, [](Color c) { return Near(c, WHITE, 0.1f); }), 300);
    // Compares the whole frames without tolerance, so a label shifted by a fraction of a texel
    // fails too.
    EXPECT_EQ(growing.rgba, grown.rgba);
    EXPECT_EQ(CountNear(growing, {0, 0, WIDTH, 100}, GREEN), WIDTH * 100);
}

// A picture too large for the atlas has a texture of its own and breaks the batch; what was drawn before it
// stays below it and what comes after it lies on top.
TEST_F(UiDrawTest, LargeArtworkBetweenTwoLabelsIsDrawnInOrder) {
    // One texel over the limit is enough to keep the picture out of the atlas.
    const int wide = SpriteTextures::ATLAS_LIMIT + 1;
    auto artwork = std::make_shared<Texture2D>(wide, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < wide; ++x) artwork->SetPixel(x, y, BLUE);
    GameObject* canvas = NewCanvas();
    // Both labels lie inside the picture's rectangle, y 100 to 240, and do not touch each other,
    // so each shows on its own whether it was drawn under or over the picture.
    const Rect below{10, 170, 300, 50};
    const Rect above{10, 110, 300, 50};
    AddImage(*canvas, {0, 0, WIDTH, 90}, RED);
    AddText(*canvas, below, "BELOW", 40);
    AddImage(*canvas, {0, 100, WIDTH, 140}, WHITE)
        ->SetSprite(std::make_shared<const Sprite>(Sprite{"ads/creative", artwork, Rect(0, 0, wide, 2)}));
    AddText(*canvas, above, "ABOVE", 40);

    const Pixels pixels = Render();

    // The red image and the first label share one call, the picture needs the second for its own
    // texture, and the last label goes back to the atlas for the third. Merging the two atlas
    // batches would save a call but put a label on the wrong side of the picture.
    EXPECT_EQ(renderer->LastFrame().drawCalls, 3);
    EXPECT_EQ(CountNear(pixels, {0, 0, WIDTH, 90}, RED), WIDTH * 90);
    // The picture is opaque, so not one pixel of the first label or of its shadow may remain.
    EXPECT_EQ(CountNear(pixels, below, BLUE), Area(below));
    const int glyphs = pixels.Count(above, [](Color c) { return Near(c, WHITE, 0.1f); });
    EXPECT_GT(glyphs, 200);
    EXPECT_LT(glyphs, Area(above) / 2);
}

// One fill setting and the quarters it should leave visible. The amounts are chosen so that a
// quarter is either full or empty, which is why a bool for each is enough.
struct FillCase {
    FillMethod method;
    // For Radial360 the sweep starts at the bottom for 0, the right for 1, the top for 2 and the
    // left for 3. Horizontal starts at the right for 1; Vertical at the bottom for 0 and the top
    // for 1.
    int origin;
    bool clockwise;
    float amount;
    // Which quarters of the image show: bottom left, bottom right, top left, top right.
    std::vector<bool> shown;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FillCase. Without it a failing case would be reported as raw bytes.
void PrintTo(const FillCase& fill, std::ostream* out) {
    *out << ToString(fill.method) << " from " << fill.origin
         << (fill.clockwise ? " clockwise " : " anticlockwise ") << fill.amount;
}

// UiDrawTest already brings in testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class FillTest : public UiDrawTest, public ::testing::WithParamInterface<FillCase> {};

// The image is 120 pixels square around (160, 120), which splits it into four quarters of 60 x 60.
TEST_P(FillTest, ShowsTheFilledPartOnly) {
    const FillCase& fill = GetParam();
    Image* image = AddImage(*NewCanvas(), {100, 60, 120, 120}, GREEN);
    image->SetFillMethod(fill.method);
    image->SetFillOrigin(fill.origin);
    image->SetFillClockwise(fill.clockwise);
    image->SetFillAmount(fill.amount);

    const Pixels pixels = Render();

    // In the same order as FillCase::shown: bottom left, bottom right, top left, top right.
    const Rect quarters[] = {{100, 60, 60, 60}, {160, 60, 60, 60}, {100, 120, 60, 60}, {160, 120, 60, 60}};
    for (size_t i = 0; i < 4; ++i) {
        // Leaves 52 x 52 = 2704 pixels, clear of the image's border and of the cuts between filled
        // and empty quarters.
        const Rect inner = Inset(quarters[i], 4);
        EXPECT_EQ(CountNear(pixels, inner, GREEN), fill.shown[i] ? Area(inner) : 0) << "quarter " << i;
    }
}

// With FillMethod::None the amount of 0.3 has no effect. A radial example: from the top clockwise
// by 0.75 passes top right, bottom right and bottom left, so only the top left stays empty. An
// amount of 1 is included because the sweep then ends where it began and must not come out empty,
// and 0 because nothing at all may be left.
INSTANTIATE_TEST_SUITE_P(
    Methods, FillTest,
    ::testing::Values(FillCase{FillMethod::None, 0, true, 0.3f, {true, true, true, true}},
                      FillCase{FillMethod::Horizontal, 1, true, 0.5f, {false, true, false, true}},
                      FillCase{FillMethod::Vertical, 0, true, 0.5f, {true, true, false, false}},
                      FillCase{FillMethod::Vertical, 1, true, 0.5f, {false, false, true, true}},
                      FillCase{FillMethod::Radial360, 0, true, 0.25f, {true, false, false, false}},
                      FillCase{FillMethod::Radial360, 1, true, 0.25f, {false, true, false, false}},
                      FillCase{FillMethod::Radial360, 3, true, 0.25f, {false, false, true, false}},
                      FillCase{FillMethod::Radial360, 2, false, 0.25f, {false, false, true, false}},
                      FillCase{FillMethod::Radial360, 0, false, 0.5f, {false, true, false, true}},
                      FillCase{FillMethod::Radial360, 2, true, 0.75f, {true, true, false, true}},
                      FillCase{FillMethod::Radial360, 2, true, 1.0f, {true, true, true, true}},
                      FillCase{FillMethod::Horizontal, 0, true, 0.0f, {false, false, false, false}}));

TEST_F(UiDrawTest, PictureNamesShapePlaceholdersButNotRealArtwork) {
    GameObject* canvas = NewCanvas();
    const Rect button{10, 10, 200, 100};
    AddImage(*canvas, button, WHITE, "ui/button_rounded");
    const Rect ring{220, 10, 90, 90};
    AddImage(*canvas, ring, WHITE, "ui/ring");
    const Rect rays{10, 130, 100, 100};
    AddImage(*canvas, rays, WHITE, "ui/rays");
    // Two texels a side make this real artwork, although its sprite below has the name of a
    // rounded placeholder.
    auto artwork = std::make_shared<Texture2D>(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) artwork->SetPixel(x, y, WHITE);
    AddImage(*canvas, {220, 130, 90, 90}, WHITE)
        ->SetSprite(std::make_shared<const Sprite>(Sprite{"ui/button_rounded", artwork, Rect(0, 0, 2, 2)}));

    const Pixels pixels = Render();

    // Rounded: the corners are cut, the middle of every side is not.
    for (Vector2 corner : {Vector2{10, 10}, Vector2{208, 10}, Vector2{10, 108}, Vector2{208, 108}})
        EXPECT_TRUE(Near(pixels.At(static_cast<int>(corner.x), static_cast<int>(corner.y)), BACKGROUND));
    // The button's last column is 209 and its last row 109; sampling one pixel further in keeps
    // the antialiased rim out of the check.
    for (Vector2 side : {Vector2{110, 11}, Vector2{110, 108}, Vector2{11, 60}, Vector2{208, 60}})
        EXPECT_TRUE(Near(pixels.At(static_cast<int>(side.x), static_cast<int>(side.y)), WHITE));
    // The ring: hollow in the middle, a band near its edge, nothing in the rectangle's corners.
    EXPECT_TRUE(Near(pixels.At(265, 55), BACKGROUND));
    // The ring's centre is (265, 55) and its outer radius 45, so a point 40 away lies in the band,
    // 5 pixels from the outer edge.
    EXPECT_TRUE(Near(pixels.At(265, 55 + 40), WHITE));
    EXPECT_TRUE(Near(pixels.At(265 + 40, 55), WHITE));
    // About 62 pixels from the centre, well outside the radius of 45.
    EXPECT_TRUE(Near(pixels.At(221, 11), BACKGROUND));
    // The sunburst: rays and gaps around the centre, fading out before its edge.
    const int rayPixels = pixels.Count(Inset(rays, 25), Lit);
    // The inset leaves 50 x 50 = 2500 pixels around the centre. Between 500 and 2000 lit ones mean
    // that there are both rays and gaps.
    EXPECT_GT(rayPixels, Area(Inset(rays, 25)) / 5);
    EXPECT_LT(rayPixels, Area(Inset(rays, 25)) * 4 / 5);
    EXPECT_TRUE(Near(pixels.At(11, 131), BACKGROUND));
    // A real texture is drawn as it is, whatever its name.
    EXPECT_EQ(CountNear(pixels, {220, 130, 90, 90}, WHITE), 90 * 90);
}

// The icons are glyphs, not tinted squares: each covers part of its square, none its corners, and the
// gear has a hole in its middle.
TEST_F(UiDrawTest, IconsAreShapesWithinTheirSquare) {
    GameObject* canvas = NewCanvas();
    const char* icons[] = {"ui/icon_sound", "ui/icon_music", "ui/icon_vibration", "ui/icon_settings"};
    // Squares of 70 at a step of 75 leave gaps of 5, so no icon can light pixels in its
    // neighbour's square.
    for (int i = 0; i < 4; ++i) AddImage(*canvas, {10.0f + 75 * i, 10, 70, 70}, WHITE, icons[i]);
    const Pixels pixels = Render();
    for (int i = 0; i < 4; ++i) {
        // Adds the icon's name to each failure inside the loop body.
        SCOPED_TRACE(icons[i]);
        const Rect square{10.0f + 75 * i, 10, 70, 70};
        const int lit = pixels.Count(square, Lit);
        // Of a square's 4900 pixels more than 612 and fewer than 3266 have to be lit, which rules
        // out both a missing icon and a plain tinted square.
        EXPECT_GT(lit, Area(square) / 8);
        EXPECT_LT(lit, Area(square) * 2 / 3);
        // The lowest bit of `corner` picks the column and the next one the row. For the first icon
        // this gives 11 and 78, one pixel inside the square on each side.
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_TRUE(Near(pixels.At(11 + 75 * i + (corner % 2) * 67, 11 + (corner / 2) * 67), BACKGROUND));
    }
    // The fourth square starts at x 235, so its centre is (270, 45).
    EXPECT_TRUE(Near(pixels.At(10 + 225 + 35, 45), BACKGROUND)) << "the gear's hole";
    EXPECT_TRUE(Near(pixels.At(10 + 225 + 35, 45 + 20), WHITE)) << "the gear's wheel";
}

TEST_F(UiDrawTest, ARealTextureShowsTheSpritesPartOfIt) {
    // Four different texels, so that a picture mirrored or turned in either direction would put a
    // wrong colour in some corner. Row 0 of the texture is the bottom row on screen.
    auto texture = std::make_shared<Texture2D>(2, 2);
    texture->SetPixel(0, 0, RED);
    texture->SetPixel(1, 0, GREEN);
    texture->SetPixel(0, 1, BLUE);
    texture->SetPixel(1, 1, WHITE);
    GameObject* canvas = NewCanvas();
    Image* whole = AddImage(*canvas, {0, 0, 100, 100}, WHITE);
    whole->SetSprite(Sprite::Create(texture, {0, 0, 2, 2}, {0.5f, 0.5f}, 100));
    Image* part = AddImage(*canvas, {200, 0, 100, 100}, {1, 1, 1, 1});
    // The sprite's rectangle selects the single texel (1, 0), which is then stretched over the
    // whole image.
    part->SetSprite(Sprite::Create(texture, {1, 0, 1, 1}, {0.5f, 0.5f}, 100));

    const Pixels pixels = Render();

    // The points are 10 pixels from the corners, away from the middle, where neighbouring texels
    // may blend.
    EXPECT_TRUE(Near(pixels.At(10, 10), RED));
    EXPECT_TRUE(Near(pixels.At(90, 10), GREEN));
    EXPECT_TRUE(Near(pixels.At(10, 90), BLUE));
    EXPECT_TRUE(Near(pixels.At(90, 90), WHITE));
    EXPECT_TRUE(Near(pixels.At(250, 50), GREEN));
}

TEST_F(UiDrawTest, CanvasesDrawBySortingOrderAndTheirContentInHierarchyOrder) {
    // The canvas to be drawn last is created first, so creation order alone would give the wrong
    // picture.
    GameObject* top = NewCanvas(1, "Top");
    GameObject* bottom = NewCanvas(0, "Bottom");
    AddImage(*top, {0, 0, 100, 100}, RED);
    AddImage(*bottom, {0, 0, 160, 160}, BLUE);
    // Equal orders: the later canvas is on top.
    AddImage(*NewCanvas(0, "Later"), {120, 120, 60, 60}, GREEN);

    Image* parent = AddImage(*top, {200, 0, 100, 100}, RED);
    // A child's rectangle is relative to its parent: this one covers x 210 to 250 and y 10 to 50
    // on screen.
    AddImage(parent->gameObject(), {10, 10, 40, 40}, GREEN);
    AddImage(*top, {200, 0, 30, 30}, BLUE);  // a later sibling covers the parent's corner
    Image* hidden = AddImage(parent->gameObject(), {60, 60, 30, 30}, WHITE);
    // Two ways to hide a graphic are covered: an inactive object here, and a disabled component on
    // the next image. Red has to show at (275, 75) and at (275, 25), where they would have been.
    hidden->gameObject().SetActive(false);
    AddImage(parent->gameObject(), {60, 10, 30, 30}, WHITE)->SetEnabled(false);
    // A nested canvas is its own root, drawn by its own order: below its parent's here.
    GameObject* nested = NewCanvas(-1, "Nested");
    nested->transform().SetParent(&top->transform());
    AddImage(*nested, {280, 80, 40, 60}, WHITE);

    const Pixels pixels = Render();

    EXPECT_TRUE(Near(pixels.At(50, 50), RED));
    EXPECT_TRUE(Near(pixels.At(130, 130), GREEN));
    // Inside the blue image but below y 120, where the later canvas's green one begins.
    EXPECT_TRUE(Near(pixels.At(150, 110), BLUE));
    EXPECT_TRUE(Near(pixels.At(230, 30), GREEN));
    EXPECT_TRUE(Near(pixels.At(210, 10), BLUE));
    EXPECT_TRUE(Near(pixels.At(275, 75), RED));
    EXPECT_TRUE(Near(pixels.At(275, 25), RED));
    // Here the nested canvas's image lies under the red one, which ends at y 100; the next check,
    // at y 120, sees it uncovered.
    EXPECT_TRUE(Near(pixels.At(290, 90), RED));
    EXPECT_TRUE(Near(pixels.At(290, 120), WHITE));
}

TEST_F(UiDrawTest, ALockedButtonDimsItsGraphicsAndTheLabelBelowIt) {
    GameObject* canvas = NewCanvas();
    Image* locked = AddImage(*canvas, {10, 10, 140, 100}, WHITE);
    auto* button = locked->gameObject().AddComponent<Button>();
    // A locked button is drawn at half opacity, and so are the graphics of its children.
    button->SetInteractable(false);
    AddImage(locked->gameObject(), {10, 10, 30, 30}, WHITE);
    Image* open = AddImage(*canvas, {170, 10, 140, 100}, WHITE);
    open->gameObject().AddComponent<Button>();

    Pixels pixels = Render();
    const Color halfway = Color::Lerp(BACKGROUND, WHITE, 0.5f);
    EXPECT_TRUE(Near(pixels.At(100, 80), halfway, 0.02f));
    // Each graphic fades on its own, not the group as a whole: the child's half white goes over
    // the parent's, which already is half white, and ends up three quarters of the way from the
    // background.
    EXPECT_TRUE(Near(pixels.At(30, 30), Color::Lerp(halfway, WHITE, 0.5f), 0.02f));
    EXPECT_TRUE(Near(pixels.At(240, 60), WHITE));

    // The dimming has to follow the button's state from frame to frame, not stick once applied.
    button->SetInteractable(true);
    pixels = Render();
    EXPECT_TRUE(Near(pixels.At(100, 80), WHITE));
}

TEST_F(UiDrawTest, AnElementsRotationAndScaleTurnItsPicture) {
    GameObject* canvas = NewCanvas();
    Image* bar = AddImage(*canvas, {110, 110, 100, 20}, RED);
    auto* rect = bar->gameObject().GetComponent<RectTransform>();
    // Moves the pivot to the middle so that the bar turns about its centre; the position then has
    // to name that centre, 110 + 50 and 110 + 10.
    rect->SetPivot({0.5f, 0.5f});
    rect->SetAnchoredPosition({160, 120});
    bar->gameObject().transform().SetLocalEulerAngles({0, 0, 90});
    // The scale works along the bar's own x axis, before the turn: 150 long and 20 thick, so once
    // upright it reaches 75 up and down and 10 to either side.
    bar->gameObject().transform().SetLocalScale({1.5f, 1, 1});

    const Pixels pixels = Render();

    EXPECT_TRUE(Near(pixels.At(160, 120 + 70), RED));  // 1.5 x 50 up, once turned upright
    EXPECT_TRUE(Near(pixels.At(160, 120 - 70), RED));
    EXPECT_TRUE(Near(pixels.At(160 + 30, 120), BACKGROUND));
    EXPECT_TRUE(Near(pixels.At(160, 120 + 80), BACKGROUND));
}

TEST_F(UiDrawTest, WithoutCanvasesNothingIsDrawn) {
    GameObject* canvas = NewCanvas();
    AddImage(*canvas, {0, 0, WIDTH, HEIGHT}, RED);
    // Only the canvas is disabled, while the image and its object stay enabled.
    canvas->GetComponent<Canvas>()->SetEnabled(false);

    const Pixels pixels = Render();

    EXPECT_EQ(CountNear(pixels, {0, 0, WIDTH, HEIGHT}, BACKGROUND), WIDTH * HEIGHT);
    EXPECT_EQ(renderer->LastFrame().drawCalls, 0);
}

TEST_F(UiDrawTest, TheCanvasScaleSizesShapesAndTexts) {
    GameObject* canvas = NewCanvas();
    auto* scaler = canvas->AddComponent<CanvasScaler>();
    scaler->SetScaleFactor(2);
    // At a factor of 2 this lands on x 20 to 120 and y 20 to 100.
    AddImage(*canvas, {10, 10, 50, 40}, RED);
    AddText(*canvas, {0, 60, 160, 60}, "WIDE", 20);

    Pixels pixels = Render();
    EXPECT_EQ(CountNear(pixels, {20, 20, 100, 80}, RED), 100 * 80);
    EXPECT_TRUE(Near(pixels.At(121, 50), BACKGROUND));
    // The text's area, scaled: y 60 to 120 becomes 120 to 240.
    const int glyphsAtTwo = pixels.Count({0, 120, WIDTH, 120}, Lit);

    scaler->SetScaleFactor(1);
    pixels = Render();
    // A new scale means a new pixel size, so the text has to be rendered again and not stretched.
    EXPECT_EQ(renderer->LastFrame().textsRendered, 1);
    const int glyphsAtOne = pixels.Count({0, 60, 160, 60}, Lit);
    // Twice the size in each direction: about four times the lit pixels.
    EXPECT_GT(glyphsAtTwo, glyphsAtOne * 3);
    // The band of 3 to 5 around the expected 4 leaves room for antialiased edges and rounded glyph
    // sizes.
    EXPECT_LT(glyphsAtTwo, glyphsAtOne * 5);
    // Nothing changed since the last frame, so the text already rendered is used again.
    Render();
    EXPECT_EQ(renderer->LastFrame().textsRendered, 0);
}

TEST_F(UiDrawTest, LightLabelsCastADropShadowAndDarkOnesDoNot) {
    GameObject* canvas = NewCanvas();
    // Darker than the label and lighter than its shadow, so that the shadow can be counted apart
    // from both.
    const Color grey{0.6f, 0.6f, 0.6f, 1};
    AddImage(*canvas, {0, 0, WIDTH, HEIGHT}, grey);
    Text* label = AddText(*canvas, {10, 60, 300, 120}, "SHADE", 60);

    Pixels pixels = Render();
    // The background, the shadow and the text.
    EXPECT_EQ(renderer->LastFrame().quads, 3);
    EXPECT_GT(pixels.Count({0, 0, WIDTH, HEIGHT}, [](Color c) { return c.r < 0.45f; }), 50);

    label->SetColor({0.1f, 0.1f, 0.3f, 1});
    pixels = Render();
    // The shadow's quad is gone. Pixels are no longer counted because the label itself is now
    // darker than the threshold.
    EXPECT_EQ(renderer->LastFrame().quads, 2);
}

// The same fixture on an OpenGL ES 3.0 context, for tests of what differs between the two APIs.
class UiDrawOnEsTest : public UiDrawTest {
protected:
    UiDrawOnEsTest() : UiDrawTest(gltest::GlApi::Es30) {}
};

TEST_F(UiDrawOnEsTest, TheSameShadersAndCallsWorkOnOpenGlEs30) {
    // Stops at once if the context is not an ES one, since the checks below would then prove
    // nothing about it. ES version strings begin with this prefix by specification.
    ASSERT_TRUE(
        std::string_view(reinterpret_cast<const char*>(glGetString(GL_VERSION))).starts_with("OpenGL ES"));
    GameObject* canvas = NewCanvas();
    AddImage(*canvas, {10, 10, 100, 60}, RED, "ui/button_rounded");
    Image* ring = AddImage(*canvas, {200, 10, 100, 100}, GREEN, "ui/ring");
    ring->SetFillMethod(FillMethod::Radial360);
    ring->SetFillAmount(0.5f);
    const Rect label{10, 140, 300, 90};
    AddText(*canvas, label, "ES 3.0", 40);

    const Pixels pixels = Render();

    // Nothing may have been logged while the renderer was set up or drew.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_TRUE(Near(pixels.At(60, 40), RED));
    EXPECT_TRUE(Near(pixels.At(10, 10), BACKGROUND));
    EXPECT_TRUE(Near(pixels.At(205, 60), GREEN));  // clockwise from the bottom: the left half
    EXPECT_TRUE(Near(pixels.At(295, 60), BACKGROUND));
    EXPECT_GT(pixels.Count(label, Lit), 200);
}

}  // namespace
