// Ken Perlin's improved gradient noise in two dimensions, mapped from about -1..1 to about 0..1.
#include <array>
#include <cmath>

#include "platform/engine/Math.h"

namespace {

constexpr std::array<unsigned char, 256> PERMUTATION = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The cast and mask keep the index in 0..255 for negative input too: -1 becomes 255. The lattice
// therefore repeats every 256 cells.
int Hash(int i) {
    return PERMUTATION[static_cast<unsigned>(i) & 255u];
}

// Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with zero first and second derivatives at both ends, so
// neighbouring cells join without a visible crease.
float Fade(float t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

// Eight gradient directions, looked up rather than switched on: the sea samples this per vertex per frame.
constexpr float GRADIENT_X[8] = {1, -1, 1, -1, 1, -1, 0, 0};
constexpr float GRADIENT_Y[8] = {1, 1, -1, -1, 0, 0, 1, -1};

// The low three bits of the hash pick a direction, and the result is its dot product with the
// offset: hash 3 gives -x - y.
float Gradient(int hash, float x, float y) {
    return GRADIENT_X[hash & 7] * x + GRADIENT_Y[hash & 7] * y;
}

// Cheaper than std::floor, which is a library call without SSE4.1; exact for the sea's small coordinates.
int FastFloor(float v) {
    // The cast truncates towards zero, so negative fractions need one step down: -0.25 truncates
    // to 0 and becomes -1, while -2.0 stays -2. v must fit in an int.
    const int i = static_cast<int>(v);
    return v < static_cast<float>(i) ? i - 1 : i;
}

}  // namespace

std::span<const unsigned char, 256> Mathf::PerlinPermutation() {
    return PERMUTATION;
}

float Mathf::PerlinNoise(float x, float y) {
    const int xi = FastFloor(x), yi = FastFloor(y);
    const float dx = x - static_cast<float>(xi), dy = y - static_cast<float>(yi);
    const float u = Fade(dx), v = Fade(dy);
    const int a = Hash(xi), b = Hash(xi + 1);
    // First letter a or b is the left or right column, the second the lower or upper row. Adjacent
    // cells hash their shared corners alike, which keeps the noise continuous.
    const int aa = Hash(a + yi), ab = Hash(a + yi + 1);
    const int ba = Hash(b + yi), bb = Hash(b + yi + 1);
    // Each corner's gradient is applied to the offset from that corner, hence the -1 terms. At
    // whole-number coordinates the offset and both weights are 0, so n is 0 and the result is 0.5.
    const float bottom = LerpUnclamped(Gradient(aa, dx, dy), Gradient(ba, dx - 1, dy), u);
    const float top = LerpUnclamped(Gradient(ab, dx, dy - 1), Gradient(bb, dx - 1, dy - 1), u);
    const float n = LerpUnclamped(bottom, top, v);  // about -1..1
    return Clamp01(n * 0.5f + 0.5f);
}
