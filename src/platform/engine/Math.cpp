/*
 * Rotation and matrix arithmetic for the engine. Angles go in and come out in degrees and are
 * turned into radians just around the trigonometric calls. Matrices are stored column by column,
 * so element (row, col) of the sixteen floats is m[col * 4 + row] and a translation sits in m[12]
 * to m[14]. Degenerate input, such as a zero quaternion or a singular matrix, yields the identity
 * instead of a division by zero.
 */
#include "platform/engine/Math.h"

Quaternion Quaternion::Normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n < Mathf::EPSILON) return Identity();
    return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 a = axis.Normalized();
    // A quaternion holds half the angle: 90 degrees about (0, 1, 0) gives sine and cosine of 45,
    // so (0, 0.707, 0, 0.707).
    float half = degrees * Mathf::DEG2RAD * 0.5f;
    float s = std::sin(half);
    return {a.x * s, a.y * s, a.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float pitchX, float yawY, float rollZ) {
    // Applied to a vector: roll first, then pitch, then yaw.
    return AngleAxis(yawY, Vector3::Up()) * AngleAxis(pitchX, Vector3::Right()) *
           AngleAxis(rollZ, Vector3::Forward());
}

namespace {
// Maps an angle into 0 up to 360. fmod keeps the sign, so -90 becomes 270 after the addition;
// values within 0.0001 of a full turn become 0, so rounding noise around zero does not read as
// 360.
float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0.0f;
    return d;
}
}  // namespace

Vector3 Quaternion::EulerAngles() const {
    // Inverse of R = Ry * Rx * Rz: the rotation matrix's element m12 = -sin(pitch).
    Quaternion q = Normalized();
    float m12 = 2.0f * (q.y * q.z - q.w * q.x);
    // Rounding can push the sine just past 1, where asin would return NaN. Pitch stays within 90
    // degrees of level, so Euler(100, 0, 0) comes back as the equal rotation (80, 180, 180).
    float pitch = std::asin(Mathf::Clamp(-m12, -1.0f, 1.0f));
    float yaw, roll;
    // Beyond this, pitch is within about a quarter degree of vertical; the four elements below all
    // shrink with its cosine and no longer give usable angles.
    if (std::fabs(m12) < 0.99999f) {
        float m02 = 2.0f * (q.x * q.z + q.w * q.y);
        float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        float m10 = 2.0f * (q.x * q.y + q.w * q.z);
        float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
        yaw = std::atan2(m02, m22);
        roll = std::atan2(m10, m11);
    } else {
        // Gimbal lock: fold all of the remaining turn into yaw.
        float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
        float m20 = 2.0f * (q.x * q.z - q.w * q.y);
        // With roll taken as zero, m00 is the cosine of yaw and m20 its negated sine.
        yaw = std::atan2(-m20, m00);
        roll = 0.0f;
    }
    return {Wrap360(pitch * Mathf::RAD2DEG), Wrap360(yaw * Mathf::RAD2DEG), Wrap360(roll * Mathf::RAD2DEG)};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // atan2 of the relative rotation stays precise for small angles, where acos of the dot product does not.
    Quaternion r = a.Normalized().Inverse() * b.Normalized();
    float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    // q and -q are the same rotation, so the absolute value picks the shorter way round and the
    // result lies in 0 to 180.
    return 2.0f * std::atan2(s, std::fabs(r.w)) * Mathf::RAD2DEG;
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    Matrix4x4 r;
    // Each column is where a scaled unit axis lands after rotation, so a point is scaled first,
    // then rotated, then moved.
    Vector3 cx = rotation * Vector3{scale.x, 0, 0};
    Vector3 cy = rotation * Vector3{0, scale.y, 0};
    Vector3 cz = rotation * Vector3{0, 0, scale.z};
    r.m[0] = cx.x, r.m[1] = cx.y, r.m[2] = cx.z, r.m[3] = 0;
    r.m[4] = cy.x, r.m[5] = cy.y, r.m[6] = cy.z, r.m[7] = 0;
    r.m[8] = cz.x, r.m[9] = cz.y, r.m[10] = cz.z, r.m[11] = 0;
    r.m[12] = position.x, r.m[13] = position.y, r.m[14] = position.z, r.m[15] = 1;
    return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
    Matrix4x4 r;
    float f = 1.0f / std::tan(fovYDegrees * Mathf::DEG2RAD * 0.5f);
    r.m[0] = f / aspect;
    r.m[5] = f;
    // Maps depth to -1 at the near plane and 1 at the far plane for a view along negative z. With
    // planes 1 and 3, m[10] is -2 and m[14] is -3: z = -3 gives 6 - 3 = 3, divided by w = 3, so 1.
    r.m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
    r.m[11] = -1;
    r.m[14] = 2 * farPlane * nearPlane / (nearPlane - farPlane);
    r.m[15] = 0;
    return r;
}

// The product applies the right-hand matrix to a point first.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += At(row, k) * o.At(k, col);
            r.At(row, col) = s;
        }
    return r;
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // A projection leaves w different from 1 and needs the divide; at w = 0 the undivided
    // coordinates are returned.
    if (w != 0 && w != 1) return {x / w, y / w, z / w};
    return {x, y, z};
}

Matrix4x4 Matrix4x4::Inverse() const {
    // Gauss-Jordan elimination with partial pivoting; a singular matrix gives the identity.
    float a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The left half holds the matrix and the right half the identity; row steps that turn
            // the left into the identity turn the right into the inverse.
            a[r][c] = At(r, c);
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        // The largest candidate in the column is practically zero, so no inverse exists. Callers
        // cannot tell this result from a true identity inverse.
        if (std::fabs(a[pivot][c]) < 1e-12f) return Identity();
        if (pivot != c)
            for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        float inv = 1.0f / a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Copied first, because the loop overwrites a[r][c] with zero when k reaches c.
            float f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.At(r, c) = a[r][c + 4];
    return out;
}
