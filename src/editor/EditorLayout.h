#pragma once
// Where the editor's parts sit on the screen, in pixels from the bottom left (y up, as the pointer gives
// them): the level seen from above on the left, the panel on the right. The same numbers place the drawn
// elements and answer what a click hit, so an input script clicks what a designer would.
#include <array>
#include <optional>

#include "core/ItemKinds.h"
#include "platform/engine/Math.h"

struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;  // the bottom left corner
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    Vector2 Center() const { return {x + width / 2, y + height / 2}; }
};

struct EditorLayout {
    static constexpr float PANEL_WIDTH = 340;
    static constexpr int FIELDS = 9;  // position, rotation, scale; x, y, z each
    static constexpr int PALETTE = 2 * ITEM_SHAPE_COUNT;  // each shape, normal then obstacle
    static constexpr int PROBLEM_LINES = 15;  // a heading, then two lines a problem

    explicit EditorLayout(Vector2 screen);

    Vector2 screen;
    PixelRect level;  // the view of the level
    PixelRect panel;
    PixelRect title, status;
    std::array<PixelRect, PALETTE> palette;
    PixelRect grid;
    std::array<PixelRect, FIELDS> fields;
    PixelRect problems;

    // The level's ground (x 0 .. 5.5, z 0 .. 25) fills the view at one scale; with the view wider than tall,
    // z runs to the right and x down, else x to the right and z up.
    bool ZAcross() const { return level.width > level.height; }
    float PixelsPerUnit() const { return _pixelsPerUnit; }
    Vector2 ToScreen(float x, float z) const;
    Vector2 ToWorld(Vector2 pixel) const;  // x, z on the ground

    static ItemShape PaletteShape(int entry) { return static_cast<ItemShape>(entry % ITEM_SHAPE_COUNT); }
    static ItemKind PaletteKind(int entry) { return entry < ITEM_SHAPE_COUNT ? ItemKind::Normal : ItemKind::Obstacle; }
    std::optional<int> PaletteAt(Vector2 pixel) const;
    std::optional<int> FieldAt(Vector2 pixel) const;

private:
    float _pixelsPerUnit = 1;
    Vector2 _origin;  // the screen point of x = 0, z = 0
};
