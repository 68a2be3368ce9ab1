#pragma once
// Vectors and colours in test failures: PrintTo for the maths types, so that EXPECT_EQ prints "(1, 2, 3)"
// instead of their bytes, and Near comparisons whose failure prints both values:
//   EXPECT_TRUE(Near(body.Position(), {0, 0.5f, 0}, 1e-4f)) << "after the drop";
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/engine/Math.h"

namespace math_assertions {
// The tolerance as written in the test (1e-05), not at full precision.
inline std::string ToleranceText(float tolerance) {
    std::ostringstream text;
    text << tolerance;
    return text.str();
}
}  // namespace math_assertions

inline void PrintTo(const Vector2& v, std::ostream* out) {
    *out << "(" << v.x << ", " << v.y << ")";
}

inline void PrintTo(const Vector3& v, std::ostream* out) {
    *out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

inline void PrintTo(const Quaternion& q, std::ostream* out) {
    *out << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}

inline void PrintTo(const Color& c, std::ostream* out) {
    *out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// Every component within the tolerance.
inline ::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(actual) << " is not within "
           << math_assertions::ToleranceText(tolerance) << " of " << ::testing::PrintToString(expected);
}

// Red, green and blue within the tolerance; alpha is not compared (pixels read back carry none that means
// anything).
inline ::testing::AssertionResult Near(Color actual, Color expected, float tolerance = 0.04f) {
    if (std::fabs(actual.r - expected.r) <= tolerance && std::fabs(actual.g - expected.g) <= tolerance &&
        std::fabs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << " is not within "
                                         << math_assertions::ToleranceText(tolerance) << " of "
                                         << ::testing::PrintToString(expected) << " in red, green and blue";
}
