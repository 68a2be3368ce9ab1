/*
 * Divides the screen into the level view on the left and the panel on the right, then stacks the
 * panel's rows from the top down. From the space left to the view it derives one scale and one
 * origin, which ToScreen and ToWorld share, so drawing and picking agree. PaletteAt and FieldAt
 * search the same rectangles that the constructor filled. Nothing changes after construction, so a
 * new screen size needs a new EditorLayout.
 */
#include "editor/EditorLayout.h"

#include <algorithm>

#include "ground/GroundGenerator.h"

namespace {
constexpr float MARGIN = 16;
constexpr float ROW = 34;
constexpr float LEVEL_WIDTH = GroundGenerator::PLAYGROUND_WIDTH;
constexpr float LEVEL_LENGTH = 2 * GroundGenerator::PLAYGROUND_HEIGHT + GroundGenerator::GROUNDS_OFFSET;
}  // namespace

EditorLayout::EditorLayout(Vector2 size) : screen(size) {
    // A narrow window gives the panel at most half its width, so the level view keeps the other
    // half.
    const float panelWidth = std::min(PANEL_WIDTH, size.x / 2);
    panel = {size.x - panelWidth, 0, panelWidth, size.y};
    level = {0, 0, size.x - panelWidth, size.y};

    // The panel from the top down.
    const float left = panel.x + MARGIN, width = panel.width - 2 * MARGIN;
    float top = size.y - MARGIN;
    // With y pointing up, the height comes off first, so that `top` is then the row's bottom edge.
    // On a 720 high screen the title takes y 670 to 704, and the gap of 6 puts the next row's top
    // at 664.
    auto row = [&](float height) {
        top -= height;
        PixelRect r{left, top, width, height};
        top -= 6;
        return r;
    };
    title = row(ROW);
    const float cell = width / ITEM_SHAPE_COUNT;
    for (int kind = 0; kind < 2; ++kind) {
        PixelRect strip = row(ROW * 1.4f);
        for (int s = 0; s < ITEM_SHAPE_COUNT; ++s)
            palette[static_cast<size_t>(kind * ITEM_SHAPE_COUNT + s)] = {strip.x + s * cell, strip.y, cell - 4,
                                                                         strip.height};
    }
    grid = row(ROW);
    const float third = width / 3;
    for (int field = 0; field < 3; ++field) {
        PixelRect strip = row(ROW);
        for (int axis = 0; axis < 3; ++axis)
            fields[static_cast<size_t>(field * 3 + axis)] = {strip.x + axis * third, strip.y, third - 4, ROW};
    }
    status = {left, MARGIN, width, ROW * 2};
    // The list takes what remains between the last field row and the status, with a gap at both
    // ends. On a low window that would turn negative, hence the floor of 0.
    problems = {left, status.y + status.height + 6, width, std::max(0.0f, top - status.y - status.height - 12)};

    // The level with a margin of half a unit about it.
    const float across = ZAcross() ? LEVEL_LENGTH + 1 : LEVEL_WIDTH + 1;
    // At 1280 x 720 the view is 940 x 720, so z runs across: 940 / 26 gives about 36.2 pixels a
    // unit and 720 / 6.5 about 110.8. The smaller one fits both ways.
    const float along = ZAcross() ? LEVEL_WIDTH + 1 : LEVEL_LENGTH + 1;
    // The floor of 1 also keeps ToWorld from dividing by zero.
    _pixelsPerUnit = std::max(1.0f, std::min(level.width / across, level.height / along));
    const Vector2 centre = level.Center();
    if (ZAcross())  // z to the right, x down
        _origin = {centre.x - LEVEL_LENGTH / 2 * _pixelsPerUnit, centre.y + LEVEL_WIDTH / 2 * _pixelsPerUnit};
    else
        _origin = {centre.x - LEVEL_WIDTH / 2 * _pixelsPerUnit, centre.y - LEVEL_LENGTH / 2 * _pixelsPerUnit};
}

Vector2 EditorLayout::ToScreen(float x, float z) const {
    if (ZAcross()) return {_origin.x + z * _pixelsPerUnit, _origin.y - x * _pixelsPerUnit};
    return {_origin.x + x * _pixelsPerUnit, _origin.y + z * _pixelsPerUnit};
}

// The exact inverse of ToScreen; the two must change together, sign of x included.
Vector2 EditorLayout::ToWorld(Vector2 p) const {
    if (ZAcross()) return {(_origin.y - p.y) / _pixelsPerUnit, (p.x - _origin.x) / _pixelsPerUnit};
    return {(p.x - _origin.x) / _pixelsPerUnit, (p.y - _origin.y) / _pixelsPerUnit};
}

std::optional<int> EditorLayout::PaletteAt(Vector2 pixel) const {
    for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i].Contains(pixel)) return static_cast<int>(i);
    return std::nullopt;
}

// The index is field * 3 + axis, so 4 is the y of the rotation. A pixel in the gap of 4 between
// cells hits nothing.
std::optional<int> EditorLayout::FieldAt(Vector2 pixel) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].Contains(pixel)) return static_cast<int>(i);
    return std::nullopt;
}
