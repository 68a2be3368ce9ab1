/*
 * Stores colours as four bytes a pixel in one array, converting from and to float channels on each
 * access.
 */
#include "platform/render/Texture2D.h"

#include <string>

#include "platform/engine/Debug.h"

namespace {
int AtLeastOne(int side, const char* which) {
    if (side >= 1) return side;
    Debug::LogWarning(std::string("Texture2D: ") + which + " " + std::to_string(side) + " becomes 1");
    return 1;
}

std::uint8_t ToByte(float channel) {
    // The cast truncates, so adding 0.5 rounds to the nearest: 0.5 gives 127.5 + 0.5 = 128, and 1
    // gives 255.5, cut to 255.
    return static_cast<std::uint8_t>(Mathf::Clamp01(channel) * 255.0f + 0.5f);
}
}  // namespace

// The sides are declared before the pixels and so are raised to 1 first; the buffer size relies on
// that.
Texture2D::Texture2D(int width, int height)
    : _width(AtLeastOne(width, "width")),
      _height(AtLeastOne(height, "height")),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4, 0) {}

void Texture2D::SetPixel(int x, int y, Color color) {
    if (!Inside(x, y)) {
        Debug::LogWarning("Texture2D: pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                          ") is outside " + std::to_string(_width) + "x" + std::to_string(_height));
        return;
    }
    // Pixel (2, 1) in a texture 4 wide starts at byte (1 * 4 + 2) * 4 = 24.
    std::uint8_t* p =
        &_pixels[(static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4];
    p[0] = ToByte(color.r);
    p[1] = ToByte(color.g);
    p[2] = ToByte(color.b);
    p[3] = ToByte(color.a);
}

Color Texture2D::GetPixel(int x, int y) const {
    if (!Inside(x, y)) return Color::Clear();
    const std::uint8_t* p =
        &_pixels[(static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4];
    // Colours come back at 8-bit precision: 0.5 was stored as 128 and returns as about 0.502.
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}
