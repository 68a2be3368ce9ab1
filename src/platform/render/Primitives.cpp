/*
 * Builds the four solids as vertex, normal and index lists and hands out one shared mesh for each.
 * Every solid goes through a local Builder: its build function adds vertices and triangles, and
 * Build copies the lists into a Mesh. Winding is not worked out by hand; each triangle comes with
 * a rough outward direction and is flipped if it faces the other way. Because the solids surround
 * the origin, a face's own centre can serve as that direction. Round shapes take their points from
 * RingPoint.
 */
#include "platform/render/Primitives.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>


namespace Primitives {

Vector3 RingPoint(int k, int segments) {
    // Also a divisor below, so segments must be at least 4.
    const int quarter = segments / 4;
    const float angle = static_cast<float>(k % quarter) * 2.0f * Mathf::PI / static_cast<float>(segments);
    float x = std::cos(angle), z = std::sin(angle);
    // Each pass maps (x, z) to (-z, x), a quarter turn. With 24 segments, k = 7 starts as point 1
    // at 15 degrees and turns once, to 105 degrees.
    for (int turn = 0; turn < k / quarter; ++turn) x = -std::exchange(z, x);
    return {x, 0, z};
}

}  // namespace Primitives

namespace {

using Primitives::RingPoint;

// Must stay a multiple of 4 for RingPoint.
constexpr int ROUND_SEGMENTS = 24;  // around the sphere and the cylinder
constexpr int SPHERE_RINGS = 12;    // pole to pole

class Builder {
public:
    int Vertex(Vector3 position, Vector3 normal) {
        _vertices.push_back(position);
        _normals.push_back(normal);
        return static_cast<int>(_vertices.size()) - 1;
    }

    // Wound clockwise as seen from the side `front` points to.
    void Triangle(int a, int b, int c, Vector3 front) {
        Vector3 face = Vector3::Cross(_vertices[b] - _vertices[a], _vertices[c] - _vertices[a]);
        // Only the sign counts, so `front` may be rough and of any length, but one lying in the
        // triangle's plane gives 0 and leaves the order as passed.
        if (Vector3::Dot(face, front) < 0) std::swap(b, c);
        _triangles.insert(_triangles.end(), {a, b, c});
    }

    // A flat convex polygon with its corners in order around it, facing the side `front` points to; its
    // vertices are its own, so its edges stay hard.
    void Face(std::initializer_list<Vector3> corners, Vector3 front) {
        const Vector3* c = corners.begin();
        // The first three corners set the normal for the whole face, so they must not lie on one
        // line.
        Vector3 normal = Vector3::Cross(c[1] - c[0], c[2] - c[0]).Normalized();
        if (Vector3::Dot(normal, front) < 0) normal = -normal;
        const int first = static_cast<int>(_vertices.size());
        for (Vector3 corner : corners) Vertex(corner, normal);
        // A fan from the first corner: four corners give triangles 0, 1, 2 and 0, 2, 3.
        for (int i = 1; i + 1 < static_cast<int>(corners.size()); ++i)
            Triangle(first, first + i, first + i + 1, normal);
    }

    Vector3 Centroid(int a, int b, int c) const {
        return (_vertices[a] + _vertices[b] + _vertices[c]) / 3.0f;
    }

    std::shared_ptr<Mesh> Build() const {
        auto mesh = std::make_shared<Mesh>();
        // Vertices go in before normals, because SetNormals refuses a count that differs from the
        // mesh's current vertex count.
        mesh->SetVertices(_vertices);
        mesh->SetTriangles(_triangles);
        mesh->SetNormals(_normals);
        mesh->RecalculateBounds();
        return mesh;
    }

private:
    std::vector<Vector3> _vertices;
    std::vector<Vector3> _normals;
    std::vector<int> _triangles;
};

Vector3 Horizontal(Vector3 v) {
    return {v.x, 0, v.z};
}

std::shared_ptr<Mesh> BuildCube() {
    Builder b;
    const Vector3 axes[3] = {Vector3::Right(), Vector3::Up(), Vector3::Forward()};
    for (int a = 0; a < 3; ++a) {
        // The two axes across the face, at half length, so c plus or minus u and v reaches its
        // corners.
        const Vector3 u = axes[(a + 1) % 3] * 0.5f, v = axes[(a + 2) % 3] * 0.5f;
        for (float side : {-0.5f, 0.5f}) {
            const Vector3 c = axes[a] * side;
            b.Face({c - u - v, c - u + v, c + u + v, c + u - v}, c);
        }
    }
    return b.Build();
}

std::shared_ptr<Mesh> BuildSphere() {
    Builder b;
    const float r = 0.5f;
    const int bottom = b.Vertex({0, -r, 0}, Vector3::Down());
    // Rings 1 .. SPHERE_RINGS - 1 from the bottom pole up, ROUND_SEGMENTS vertices each.
    auto at = [](int ring, int k) { return 1 + (ring - 1) * ROUND_SEGMENTS + k % ROUND_SEGMENTS; };
    // Vertices must be added in the order `at` counts them: ring 1 starts at index 1, right after
    // the bottom pole, and ring 2 at 25.
    for (int ring = 1; ring < SPHERE_RINGS; ++ring) {
        const float polar = static_cast<float>(ring) * Mathf::PI / SPHERE_RINGS;
        for (int k = 0; k < ROUND_SEGMENTS; ++k) {
            Vector3 n = RingPoint(k, ROUND_SEGMENTS) * std::sin(polar);
            // The ring is scaled by sin(polar), so with this y the vector has length 1 and serves
            // as both normal and direction. Ring 6 of 12 is the equator.
            n.y = -std::cos(polar);
            b.Vertex(n * r, n);
        }
    }
    const int top = b.Vertex({0, r, 0}, Vector3::Up());

    auto triangle = [&b](int p, int q, int s) { b.Triangle(p, q, s, b.Centroid(p, q, s)); };
    for (int k = 0; k < ROUND_SEGMENTS; ++k) {
        triangle(bottom, at(1, k), at(1, k + 1));
        // Two triangles for each quad between neighbouring rings; `at` wraps k + 1 = 24 to 0,
        // closing the seam without duplicate vertices.
        for (int ring = 1; ring + 1 < SPHERE_RINGS; ++ring) {
            triangle(at(ring, k), at(ring + 1, k), at(ring + 1, k + 1));
            triangle(at(ring, k), at(ring + 1, k + 1), at(ring, k + 1));
        }
        triangle(at(SPHERE_RINGS - 1, k), top, at(SPHERE_RINGS - 1, k + 1));
    }
    return b.Build();
}

std::shared_ptr<Mesh> BuildCylinder() {
    Builder b;
    const float r = 0.5f, h = 0.5f;
    // The sides: bottom vertex 2k, top vertex 2k + 1, normals pointing out from the axis.
    for (int k = 0; k < ROUND_SEGMENTS; ++k) {
        const Vector3 n = RingPoint(k, ROUND_SEGMENTS);
        b.Vertex(n * r + Vector3{0, -h, 0}, n);
        b.Vertex(n * r + Vector3{0, h, 0}, n);
    }
    for (int k = 0; k < ROUND_SEGMENTS; ++k) {
        // The last side joins the first: k = 23 gives b0 = 46 and b1 = 0.
        const int b0 = 2 * k, t0 = b0 + 1, b1 = 2 * ((k + 1) % ROUND_SEGMENTS), t1 = b1 + 1;
        b.Triangle(b0, t0, t1, Horizontal(b.Centroid(b0, t0, t1)));
        b.Triangle(b0, t1, b1, Horizontal(b.Centroid(b0, t1, b1)));
    }
    // The caps, each a fan with vertices of its own.
    for (float y : {-h, h}) {
        const Vector3 up{0, y > 0 ? 1.0f : -1.0f, 0};
        const int centre = b.Vertex({0, y, 0}, up);
        for (int k = 0; k < ROUND_SEGMENTS; ++k)
            b.Vertex(RingPoint(k, ROUND_SEGMENTS) * r + Vector3{0, y, 0}, up);
        // The rim follows its centre vertex directly, and the modulo brings the last triangle back
        // to centre + 1.
        for (int k = 0; k < ROUND_SEGMENTS; ++k)
            b.Triangle(centre, centre + 1 + k, centre + 1 + (k + 1) % ROUND_SEGMENTS, up);
    }
    return b.Build();
}

std::shared_ptr<Mesh> BuildPyramid() {
    Builder b;
    const Vector3 base[4] = {
        {-0.5f, -0.5f, -0.5f}, {-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f}};
    const Vector3 apex{0, 0.5f, 0};
    for (int k = 0; k < 4; ++k) {
        const Vector3 p = base[k], q = base[(k + 1) % 4];
        // Each side gets its own copy of the apex, which keeps the edges between sides hard.
        b.Face({p, q, apex}, (p + q + apex) / 3.0f);
    }
    b.Face({base[0], base[1], base[2], base[3]}, Vector3::Down());
    return b.Build();
}

}  // namespace

namespace Primitives {

// The static is built on the first call and holds a reference itself, so the mesh outlives its
// last user.
std::shared_ptr<Mesh> Cube() {
    static const std::shared_ptr<Mesh> shared = BuildCube();
    return shared;
}

std::shared_ptr<Mesh> Sphere() {
    static const std::shared_ptr<Mesh> shared = BuildSphere();
    return shared;
}

std::shared_ptr<Mesh> Cylinder() {
    static const std::shared_ptr<Mesh> shared = BuildCylinder();
    return shared;
}

std::shared_ptr<Mesh> Pyramid() {
    static const std::shared_ptr<Mesh> shared = BuildPyramid();
    return shared;
}

}  // namespace Primitives
