/*
 * Supplies small value types for positions, rotations, colours and matrices, plus the scalar
 * functions they build on. Operators return new values, and the compound forms assign through
 * them. The vector and colour Lerp functions clamp t with Mathf::Clamp01, and the vector code
 * compares lengths with Mathf::EPSILON before it normalizes or steps. Quaternion's operator* both
 * chains rotations and turns vectors. Equality, where defined, is exact per component, so rounded
 * results can miss a value they nominally equal.
 */
#pragma once
// Vectors, rotations, colours and the scalar helpers the game uses. World axes: +x right, +y up,
// +z forward. Euler angles are degrees, applied as roll (z), then pitch (x), then yaw (y).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace Mathf {
inline constexpr float PI = std::numbers::pi_v<float>;
inline constexpr float DEG2RAD = PI / 180.0f;
inline constexpr float RAD2DEG = 180.0f / PI;
inline constexpr float EPSILON = 1e-6f;

// The lower bound is tested first, so if min exceeds max, a value below min gives min and other
// numbers give max. A NaN fails both tests and comes back unchanged.
constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
// Mixed argument types are ambiguous between the two overloads: Clamp(x, 0, 1) with a float x does
// not compile, hence the float literals in Clamp01.
constexpr int Clamp(int value, int min, int max) {
    return value < min ? min : (value > max ? max : value);
}
constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}
// Interpolates with t clamped to 0..1.
constexpr float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
// Extrapolates when t is outside 0..1: a = 10, b = 20, t = 1.5 gives 25, where Lerp stops at 20.
constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// Moves current towards target by at most maxDelta, never overshooting.
inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    // copysign takes the direction from the difference and only the size from maxDelta: from 10
    // towards 4 by 2.5 gives 7.5.
    return current + std::copysign(maxDelta, target - current);
}
// Two-dimensional Perlin noise, values in about 0..1.
float PerlinNoise(float x, float y);
// The table PerlinNoise hashes its lattice points with, for shaders that compute the same noise.
std::span<const unsigned char, 256> PerlinPermutation();
}  // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    constexpr Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    constexpr bool operator==(const Vector2&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y); }
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    Vector2 Normalized() const {
        float m = Magnitude();
        // A vector no longer than EPSILON yields zero instead of a division by almost nothing, so
        // callers can't assume length 1. (3, 4) has length 5 and gives (0.6, 0.8).
        return m > Mathf::EPSILON ? *this / m : Vector2{};
    }
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return a + (b - a) * t;
    }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 Zero() { return {0, 0, 0}; }
    static constexpr Vector3 One() { return {1, 1, 1}; }
    static constexpr Vector3 Up() { return {0, 1, 0}; }
    static constexpr Vector3 Down() { return {0, -1, 0}; }
    static constexpr Vector3 Right() { return {1, 0, 0}; }
    static constexpr Vector3 Forward() { return {0, 0, 1}; }

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    constexpr Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    constexpr Vector3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vector3&) const = default;

    float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    // Needs no square root, so it stays constexpr; compare it with a squared distance, such as 25
    // for a radius of 5.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 Normalized() const {
        float m = Magnitude();
        return m > Mathf::EPSILON ? *this / m : Vector3{};
    }
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Argument order sets the sign: Cross(Right(), Up()) is (0, 0, 1), and swapping them gives the
    // opposite. Parallel inputs give zero.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).Magnitude(); }
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = Mathf::Clamp01(t);
        return a + (b - a) * t;
    }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistance) {
        Vector3 delta = target - current;
        float distance = delta.Magnitude();
        // The epsilon test keeps the division below away from a near-zero distance even when
        // maxDistance is 0. From the origin towards (3, 0, 4) by 2.5, the distance is 5 and the
        // result is (1.5, 0, 2).
        if (distance <= maxDistance || distance < Mathf::EPSILON) return target;
        return current + delta / distance * maxDistance;
    }
    // Works on each axis separately, so the result may be neither input: (1, 5, 0) and (2, 3, 0)
    // give (1, 3, 0).
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    }
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    }
};

constexpr Vector3 operator*(float s, Vector3 v) {
    return v * s;
}

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }

    // Hamilton product, in which the right-hand rotation acts first: for unit quaternions (a * b)
    // * v equals a * (b * v), up to rounding.
    constexpr Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Computes v + 2w(u x v) + 2u x (u x v), which is a pure rotation only for a unit quaternion.
    // For 90 degrees about +y, u is (0, 0.707, 0) and w is 0.707: Forward() gains (1, 0, 0) from
    // the w term and (0, 0, -1) from the last, ending at Right().
    constexpr Vector3 operator*(Vector3 v) const {
        Vector3 u{x, y, z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * w + Vector3::Cross(u, t);
    }
    constexpr bool operator==(const Quaternion&) const = default;

    // This is the conjugate, which undoes the rotation only when the quaternion has length 1.
    constexpr Quaternion Inverse() const { return {-x, -y, -z, w}; }
    Quaternion Normalized() const;

    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Degrees; roll about z first, then pitch about x, then yaw about y.
    static Quaternion Euler(float pitchX, float yawY, float rollZ);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    // The Euler angles (degrees, each in 0..360) that Euler() turns back into this rotation.
    Vector3 EulerAngles() const;
    static float Angle(Quaternion a, Quaternion b);
};

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    // From 0xRRGGBB, fully opaque.
    static constexpr Color FromHex(unsigned rgb) {
        // Bits above the low 24 are masked away. 0xFF8000 gives r = 1, g = 128 / 255, about 0.502,
        // and b = 0.
        return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, 1.0f};
    }
    static constexpr Color Lerp(Color a, Color b, float t) {
        t = Mathf::Clamp01(t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    // Scales alpha along with the colour and does not clamp: White() * 0.5f has all four
    // components at 0.5.
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr bool operator==(const Color&) const = default;
};

// Column-major 4x4 matrix for transforms and projection.
struct Matrix4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Matrix4x4 Identity() { return {}; }
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector3 MultiplyPoint(Vector3 p) const;
    Matrix4x4 Inverse() const;
    // Columns lie one after another, so At(0, 3) is m[3 * 4 + 0], or m[12]. Indices are not
    // checked; both must be 0..3.
    float& At(int row, int col) { return m[col * 4 + row]; }
    float At(int row, int col) const { return m[col * 4 + row]; }
};
