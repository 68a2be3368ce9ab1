/*
 * Draws texts into the offscreen target of UiDrawTest and judges them by the pixels read back.
 * LitBounds reduces a frame to the rectangle its glyphs cover, which the tests compare with a
 * region or with the bounds of another frame. The caching and font tests also read the renderer's
 * counters for the last frame and the captured log. Each Render call steps the engine by one
 * frame, so the counters always refer to the latest call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "UiDrawFixture.h"

namespace {

using gltest::Pixels;

// The smallest rectangle around every lit pixel, if there is any.
std::optional<Rect> LitBounds(const Pixels& pixels) {
    // Starts as an empty range, with the minima past the last pixel and the maxima at -1, so the
    // first lit pixel sets all four.
    int minX = pixels.width, minY = pixels.height, maxX = -1, maxY = -1;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (Lit(pixels.At(x, y))) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            }
    // Still -1 only if no pixel was lit.
    if (maxX < 0) return std::nullopt;
    // Pixel indices are inclusive while a rectangle's far edge is not, hence the + 1: lit columns
    // 5 to 7 give x = 5 and width 3.
    return Rect::MinMax({static_cast<float>(minX), static_cast<float>(minY)},
                        {static_cast<float>(maxX + 1), static_cast<float>(maxY + 1)});
}

// Shared edges count as inside.
bool Inside(Rect inner, Rect outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.Max().x <= outer.Max().x &&
           inner.Max().y <= outer.Max().y;
}

struct AlignmentCase {
    TextAnchor anchor;
    Rect region;  // the part of the label's 300 x 200 rectangle at (10, 20) its glyphs must keep to
};

class TextAlignmentTest : public UiDrawTest, public ::testing::WithParamInterface<AlignmentCase> {};

TEST_P(TextAlignmentTest, PutsTheGlyphsWhereTheAnchorSays) {
    // The capital reaches up and the "y" hangs below the baseline, so the bounds cover both
    // vertical extents.
    AddText(*NewCanvas(), {10, 20, 300, 200}, "Xy", 40, GetParam().anchor);
    const std::optional<Rect> glyphs = LitBounds(Render());
    ASSERT_TRUE(glyphs.has_value());
    EXPECT_TRUE(Inside(*glyphs, GetParam().region))
        << ToString(GetParam().anchor) << ": " << glyphs->x << "," << glyphs->y << " " << glyphs->width << "x"
        << glyphs->height;
}

// y counts upwards and the label spans 10..310 x 20..220. The UpperLeft region, 10..110 x
// 150..220, therefore touches its left and top edges, and the MiddleCenter region is centred on
// (160, 120) like the label itself.
INSTANTIATE_TEST_SUITE_P(Anchors, TextAlignmentTest,
                         ::testing::Values(AlignmentCase{TextAnchor::UpperLeft, {10, 150, 100, 70}},
                                           AlignmentCase{TextAnchor::MiddleCenter, {110, 80, 100, 80}},
                                           AlignmentCase{TextAnchor::LowerRight, {210, 20, 100, 70}},
                                           AlignmentCase{TextAnchor::MiddleLeft, {10, 80, 100, 80}},
                                           AlignmentCase{TextAnchor::UpperRight, {210, 150, 100, 70}}));

struct AccentCase {
    const char* plain;
    const char* accented;
    bool above;  // the accent sits over the letter, else under it
};

class AccentTest : public UiDrawTest, public ::testing::WithParamInterface<AccentCase> {};

// The interface's languages need their accented capitals as one glyph each: as wide as the plain letter,
// with the mark over or under it.
TEST_P(AccentTest, AnAccentedLetterIsItsPlainLetterWithAMark) {
    Text* text = AddText(*NewCanvas(), {10, 20, 300, 200}, GetParam().plain, 60);
    const std::optional<Rect> plain = LitBounds(Render());
    text->SetText(GetParam().accented);
    const std::optional<Rect> accented = LitBounds(Render());
    ASSERT_TRUE(plain.has_value() && accented.has_value());
    // A mark set beside the letter instead of over or under it would widen the bounds beyond this
    // fifth.
    EXPECT_NEAR(accented->width, plain->width, plain->width * 0.2f);
    // Both are positive when the accented glyph reaches further out than the plain one. The marked
    // side must gain more than 4 pixels and the other less than 2, which also shows that the
    // letter itself stayed in place.
    const float rise = accented->Max().y - plain->Max().y;
    const float drop = plain->y - accented->y;
    EXPECT_GT(GetParam().above ? rise : drop, 4.0f);
    EXPECT_LT(GetParam().above ? drop : rise, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Languages, AccentTest,
                         ::testing::Values(AccentCase{"E", "É", true}, AccentCase{"U", "Ü", true},
                                           AccentCase{"N", "Ñ", true}, AccentCase{"A", "À", true},
                                           AccentCase{"C", "Ç", false}));

TEST_F(UiDrawTest, ATextTooLongForItsRectangleShrinksIntoIt) {
    const Rect narrow{40, 100, 120, 40};
    AddText(*NewCanvas(), narrow, "A RATHER LONG LABEL", 40);
    const std::optional<Rect> glyphs = LitBounds(Render());
    ASSERT_TRUE(glyphs.has_value());
    EXPECT_TRUE(Inside(*glyphs, narrow));
    // At least 96 of the 120 pixels must be used.
    EXPECT_GT(glyphs->width, narrow.width * 0.8f);  // shrunk to the width, not far below it
}

TEST_F(UiDrawTest, NewlinesBreakATextIntoLines) {
    Text* text = AddText(*NewCanvas(), {10, 10, 300, 220}, "HI", 30);
    const std::optional<Rect> one = LitBounds(Render());
    text->SetText("HI\nHI");
    const std::optional<Rect> two = LitBounds(Render());
    ASSERT_TRUE(one.has_value() && two.has_value());
    // Both lines read "HI", so the width must stay that of one line; a newline that did not break
    // would roughly double it.
    EXPECT_NEAR(two->width, one->width, 1.0f);
    // Two glyph heights plus the gap between the lines.
    EXPECT_GT(two->height, one->height * 2);
}

TEST_F(UiDrawTest, ATextIsTintedByItsColourAndRenderedAgainOnlyWhenItChanges) {
    Text* text = AddText(*NewCanvas(), {10, 10, 300, 100}, "SCORE 1", 40);
    text->SetColor({1, 0, 0, 1});
    Pixels pixels = Render();
    EXPECT_EQ(renderer->LastFrame().textsRendered, 1);
    // The background is 0.1 in each channel, so it passes the green test but not the red one and
    // is not counted.
    const int red = pixels.Count({0, 0, WIDTH, HEIGHT}, [](Color c) { return c.r > 0.9f && c.g < 0.2f; });
    EXPECT_GT(red, 100);
    EXPECT_EQ(pixels.Count({0, 0, WIDTH, HEIGHT}, [](Color c) { return c.g > 0.5f || c.b > 0.5f; }), 0);

    // Nothing changed since the last frame, so the text is drawn without being rendered again.
    Render();
    EXPECT_EQ(renderer->LastFrame().textsRendered, 0);
    // Neither a new colour nor a rectangle the text still fits costs a rendering, yet the new
    // colour must show.
    text->SetColor({0, 1, 0, 1});
    text->gameObject().GetComponent<RectTransform>()->SetSizeDelta({280, 90});  // still fits
    pixels = Render();
    EXPECT_EQ(renderer->LastFrame().textsRendered, 0);
    EXPECT_GT(pixels.Count({0, 0, WIDTH, HEIGHT}, [](Color c) { return c.g > 0.9f; }), 100);

    // New content, a new font size and a rectangle that forces shrinking each change the glyphs,
    // so each costs exactly one rendering.
    text->SetText("SCORE 2");
    Render();
    EXPECT_EQ(renderer->LastFrame().textsRendered, 1);
    text->SetFontSize(30);
    Render();
    EXPECT_EQ(renderer->LastFrame().textsRendered, 1);
    text->gameObject().GetComponent<RectTransform>()->SetSizeDelta({60, 90});  // too narrow now
    Render();
    EXPECT_EQ(renderer->LastFrame().textsRendered, 1);
}

TEST_F(UiDrawTest, AMissingFontFallsBackToTheOtherFaceAndIsReportedOnce) {
    // Only the Bold path is broken; the Regular one keeps its default and has to supply the
    // glyphs.
    renderer->SetFonts({"/nonexistent/Bold.ttf", UiFontPaths{}.regular});
    AddText(*NewCanvas(), {10, 10, 300, 100}, "STILL HERE", 30);
    const std::optional<Rect> glyphs = LitBounds(Render());
    // A second frame, so that a report repeated in every frame would push the count above 1.
    Render();
    EXPECT_TRUE(glyphs.has_value());
    EXPECT_EQ(log.Count("cannot open the Bold font '/nonexistent/Bold.ttf'"), 1u);
}

TEST_F(UiDrawTest, WithoutAnyFontTextsAreLeftOutAndEverythingElseIsDrawn) {
    renderer->SetFonts({"/nonexistent/Bold.ttf", "/nonexistent/Regular.ttf"});
    GameObject* canvas = NewCanvas();
    AddText(*canvas, {10, 10, 300, 100}, "GONE", 30);
    AddImage(*canvas, {10, 150, 50, 50}, {0, 0, 1, 1});
    Render();
    const Pixels pixels = Render();
    // The label would have covered y 10..110, while the image starts at 150, so this strip must
    // stay dark.
    EXPECT_EQ(pixels.Count({0, 0, WIDTH, 140}, Lit), 0);
    EXPECT_EQ(pixels.Count({10, 150, 50, 50}, Lit), 50 * 50);
    // One report for each face, although two frames were drawn.
    EXPECT_EQ(log.Count("cannot open the"), 2u);
    // The image is the only quad; the text adds none, not even an empty one.
    EXPECT_EQ(renderer->LastFrame().quads, 1);
}

}  // namespace
