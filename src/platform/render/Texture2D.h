#pragma once
// A picture made at run time: RGBA, 8 bits a channel, rows from the bottom up (GL's order).
#include <cstdint>
#include <span>
#include <vector>

#include "platform/engine/Math.h"

class Texture2D {
public:
    // Transparent black. Sides below 1 are logged and become 1.
    Texture2D(int width, int height);

    int Width() const { return _width; }
    int Height() const { return _height; }

    // A position outside the texture is logged and ignored.
    void SetPixel(int x, int y, Color color);
    // Transparent black outside the texture.
    Color GetPixel(int x, int y) const;
    const std::vector<std::uint8_t>& Pixels() const { return _pixels; }
    // The same bytes to fill in bulk (a decoded picture); their number stays fixed.
    std::span<std::uint8_t> EditPixels() { return _pixels; }

private:
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }

    int _width;
    int _height;
    std::vector<std::uint8_t> _pixels;
};
