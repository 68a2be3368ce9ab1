/*
 * Paints the icon on the processor, with no graphics device. DrawGameIcon walks the pixels and
 * asks Sample for the colour at several points inside each; Sample tests the point against each
 * shape's signed distance and blends the shapes that contain it from back to front. The samples
 * are then averaged into bytes. Shapes are placed in a unit square, so the pixel size matters only
 * in DrawGameIcon, and no state survives a call.
 */
#include "app/GameIcon.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct Rgba {
    float r, g, b, a;
};

Rgba Hex(unsigned rgb, float a = 1) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

// Both inputs and the result carry straight alpha, hence the division by the combined alpha; the
// early return avoids 0/0 when both are clear.
Rgba Over(Rgba top, Rgba under) {
    const float a = top.a + under.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

// Signed distances in icon units (0..1, y down): negative inside.
float RoundedBox(float x, float y, float cx, float cy, float halfW, float halfH, float radius) {
    const float qx = std::abs(x - cx) - halfW + radius;
    const float qy = std::abs(y - cy) - halfH + radius;
    // Inside, the first term is 0 and the second measures to the nearest side: at the tile's
    // centre both q are -0.27, giving -0.27 - 0.2 = -0.47.
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    // A true distance only for a circle; for other ellipses just the sign is exact, which is all
    // that paint tests.
    return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1) * std::min(rx, ry);
}

// The icon's colour at one point.
Rgba Sample(float x, float y) {
    Rgba colour{0, 0, 0, 0};
    auto paint = [&](float distance, Rgba ink) {
        // Later calls cover earlier ones, so the order of the paint calls is the layering.
        if (distance < 0) colour = Over(ink, colour);
    };
    const float tile = RoundedBox(x, y, 0.5f, 0.5f, 0.47f, 0.47f, 0.2f);
    const Rgba sea = Hex(0x0EAD9A), deep = Hex(0x0A7F71);
    const float t = std::clamp(y, 0.0f, 1.0f);
    paint(tile,
          {sea.r + (deep.r - sea.r) * t, sea.g + (deep.g - sea.g) * t, sea.b + (deep.b - sea.b) * t, 1});
    paint(RoundedBox(x, y, 0.5f, 0.6f, 0.36f, 0.27f, 0.08f), Hex(0xE8F6F3));
    // The hole: a dark well whose lit rim sits a little higher than its opening.
    paint(Ellipse(x, y, 0.5f, 0.64f, 0.25f, 0.15f), Hex(0x3BCEAC));
    paint(Ellipse(x, y, 0.5f, 0.655f, 0.225f, 0.13f), Hex(0x1B1F3B));
    paint(Ellipse(x, y, 0.5f, 0.69f, 0.16f, 0.08f), Hex(0x0B0D1A));
    // A cube tipping over the rim and a ball rolling in.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // Turning the point back by 0.5 radians about (0.38, 0.42) lets the cube and its highlight be
    // tested as upright boxes.
    const float ux = (x - 0.38f) * c + (y - 0.42f) * s, uy = -(x - 0.38f) * s + (y - 0.42f) * c;
    paint(RoundedBox(ux, uy, 0, 0, 0.095f, 0.095f, 0.025f), Hex(0xFFD23F));
    paint(RoundedBox(ux, uy, -0.02f, -0.02f, 0.06f, 0.06f, 0.02f), Hex(0xFFE27A, 0.8f));
    paint(Ellipse(x, y, 0.66f, 0.47f, 0.075f, 0.075f), Hex(0xEE4266));
    paint(Ellipse(x, y, 0.64f, 0.45f, 0.03f, 0.03f), Hex(0xFFFFFF, 0.55f));
    return colour;
}

}  // namespace

std::vector<unsigned char> DrawGameIcon(int size) {
    constexpr int GRID = 4;
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            std::array<float, 4> sum{};
            for (int sy = 0; sy < GRID; ++sy) {
                for (int sx = 0; sx < GRID; ++sx) {
                    Rgba c = Sample((px + (sx + 0.5f) / GRID) / size, (py + (sy + 0.5f) / GRID) / size);
                    // Premultiplied, so edges against transparency do not darken.
                    sum[0] += c.r * c.a;
                    sum[1] += c.g * c.a;
                    sum[2] += c.b * c.a;
                    sum[3] += c.a;
                }
            }
            unsigned char* out = &pixels[(static_cast<size_t>(py) * size + px) * 4];
            const float alpha = sum[3] / (GRID * GRID);
            // Dividing by the alpha sum restores straight colour: 4 opaque samples of 16 keep
            // their full colour, with alpha 64.
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<unsigned char>(std::lround(alpha > 0 ? 255 * sum[i] / sum[3] : 0));
            out[3] = static_cast<unsigned char>(std::lround(255 * alpha));
        }
    }
    return pixels;
}

