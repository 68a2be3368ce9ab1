/*
 * Checks scalar and vector helpers, matrix inversion, seeded random numbers and noise. Exact
 * results are compared where the inputs allow it, and ranges or tolerances elsewhere.
 */
#include <set>

#include "gtest/gtest.h"
#include "platform/engine/Math.h"
#include "platform/engine/Random.h"

namespace {

TEST(MathTest, ScalarHelpers) {
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 0.25f), 2.5f);
    // A factor of 3 is clamped to 1, giving the end value 4 and not 8.
    EXPECT_FLOAT_EQ(Mathf::Lerp(2, 4, 3), 4);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, 1, 0.3f), 0.3f);
    EXPECT_FLOAT_EQ(Mathf::MoveTowards(0, -1, 5), -1);
    EXPECT_FLOAT_EQ(Mathf::Clamp(7.0f, 0.0f, 5.0f), 5);
    // The distance is 5, so a step of 1 covers a fifth of the way: (0.6, 0.8, 0).
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {3, 4, 0}, 1), (Vector3{0.6f, 0.8f, 0}));
}

TEST(MathTest, MatrixInverseUndoesTRS) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 20, 30), {2, 3, 4});
    Vector3 p = m.Inverse().MultiplyPoint(m.MultiplyPoint({0.5f, -1, 2}));
    EXPECT_NEAR(p.x, 0.5f, 1e-4f);
    EXPECT_NEAR(p.y, -1, 1e-4f);
    EXPECT_NEAR(p.z, 2, 1e-4f);
}

TEST(MathTest, RandomRangesAndSeeds) {
    Random::InitState(7);
    std::set<int> seen;
    for (int i = 0; i < 1000; ++i) {
        // The upper bound is excluded for integers, so 1000 draws must give exactly 0 to 4, while
        // the float range may include its end.
        int v = Random::Range(0, 5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        seen.insert(v);
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
    }
    EXPECT_EQ(seen.size(), 5u);
    // An empty range returns its lower bound.
    EXPECT_EQ(Random::Range(3, 3), 3);
    Random::InitState(7);
    int a = Random::Range(0, 1000000);
    Random::InitState(7);
    EXPECT_EQ(Random::Range(0, 1000000), a);
}

TEST(MathTest, PerlinNoiseIsSmoothAndWithinZeroToOne) {
    float lo = 1, hi = 0;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j) {
            float v = Mathf::PerlinNoise(i * 0.173f, j * 0.091f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
            // Moving the input by 0.001 may change the result by less than 0.01, which rules out
            // jumps between cells.
            ASSERT_LT(std::fabs(Mathf::PerlinNoise(i * 0.173f + 0.001f, j * 0.091f) - v), 0.01f);
        }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_LT(lo, 0.25f);  // it really varies
    EXPECT_GT(hi, 0.75f);
}

}  // namespace
