#include "core/HoleMeshes.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/render/Mesh.h"
#include "platform/render/Primitives.h"

namespace HoleMeshes {

namespace {

constexpr float MIN_WALL_DEPTH = 0.01f;

std::shared_ptr<Mesh> MeshOf(const std::vector<Vector3>& vertices, const std::vector<int>& triangles,
                             const std::vector<Vector3>& normals) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->SetNormals(normals);
    mesh->RecalculateBounds();
    return mesh;
}

// A flat mesh lit as the ground is: every normal straight up.
std::shared_ptr<Mesh> FacingUp(const std::vector<Vector3>& vertices, const std::vector<int>& triangles) {
    return MeshOf(vertices, triangles, std::vector<Vector3>(vertices.size(), Vector3::Up()));
}

}  // namespace

std::shared_ptr<Mesh> Wall(int rimSegments, float depth) {
    if (rimSegments <= 0 || rimSegments % 4 != 0) {
        Debug::LogError("HoleMeshes.Wall: " + std::to_string(rimSegments) +
                        " rim segments is not a positive multiple of 4; using " +
                        std::to_string(WALL_RIM_SEGMENTS));
        rimSegments = WALL_RIM_SEGMENTS;
    }
    if (!std::isfinite(depth) || depth <= MIN_WALL_DEPTH) {
        Debug::LogError("HoleMeshes.Wall: depth " + std::to_string(depth) + " is too shallow for a hole; using " +
                        std::to_string(WALL_DEPTH));
        depth = WALL_DEPTH;
    }
    const float r = 0.5f;
    std::vector<Vector3> vertices, normals;
    std::vector<int> triangles;
    // Rim vertex 2k, bottom vertex 2k + 1, normals pointing to the axis.
    for (int k = 0; k < rimSegments; ++k) {
        const Vector3 out = Primitives::RingPoint(k, rimSegments);
        vertices.insert(vertices.end(), {out * r, out * r + Vector3{0, -depth, 0}});
        normals.insert(normals.end(), {-out, -out});
    }
    // Wound clockwise seen from the axis.
    auto inward = [&](int a, int b, int c) {
        const Vector3 centroid = (vertices[a] + vertices[b] + vertices[c]) / 3.0f;
        const Vector3 face = Vector3::Cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
        if (Vector3::Dot(face, Vector3{-centroid.x, 0, -centroid.z}) < 0) std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    };
    for (int k = 0; k < rimSegments; ++k) {
        const int r0 = 2 * k, b0 = r0 + 1, r1 = 2 * ((k + 1) % rimSegments), b1 = r1 + 1;
        inward(r0, b0, b1);
        inward(r0, b1, r1);
    }
    return MeshOf(vertices, triangles, normals);
}

std::shared_ptr<Mesh> Floor(float depth, int segments) {
    if (!std::isfinite(depth) || depth <= 0) {
        Debug::LogError("HoleMeshes: a floor depth of " + std::to_string(depth) +
                        " is not below the ground; using 1");
        depth = 1;
    }
    if (segments < 3) {
        Debug::LogError("HoleMeshes: a floor of " + std::to_string(segments) +
                        " segments is no disc; using " + std::to_string(FLOOR_SEGMENTS));
        segments = FLOOR_SEGMENTS;
    }
    const float radius = 0.5f + FLOOR_OVERLAP;
    std::vector<Vector3> vertices{{0, -depth, 0}};
    std::vector<int> triangles;
    for (int k = 0; k < segments; ++k) {
        const float angle = 2 * Mathf::PI * static_cast<float>(k) / static_cast<float>(segments);
        vertices.push_back({radius * std::cos(angle), -depth, radius * std::sin(angle)});
        // The ring turns from +x toward +z, which is counter-clockwise seen from above: centre, next, this.
        triangles.insert(triangles.end(), {0, 1 + (k + 1) % segments, 1 + k});
    }
    return FacingUp(vertices, triangles);
}

std::shared_ptr<Mesh> Rim(int segments) {
    // Three rings: the hole's edge, the crest (nearer the edge, so the inner slope is the steeper one) and
    // the foot on the ground.
    const float radii[3] = {0.5f, 0.5f + RIM_WIDTH * 0.4f, 0.5f + RIM_WIDTH};
    const float heights[3] = {0, RIM_HEIGHT, 0};
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    for (int k = 0; k < segments; ++k) {
        const float angle = 2 * Mathf::PI * static_cast<float>(k) / static_cast<float>(segments);
        for (int ring = 0; ring < 3; ++ring)
            vertices.push_back({radii[ring] * std::cos(angle), heights[ring], radii[ring] * std::sin(angle)});
        const int here = 3 * k, next = 3 * ((k + 1) % segments);
        // The angle turns counter-clockwise seen from above; outward then along is clockwise.
        for (int ring = 0; ring < 2; ++ring)
            triangles.insert(triangles.end(), {here + ring, next + ring, here + ring + 1, here + ring + 1,
                                               next + ring, next + ring + 1});
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Mesh> Corners(int segments) {
    constexpr float LIFT = 0.001f;
    // The square's corners first, counter-clockwise from +x +z, then the points of the edge.
    std::vector<Vector3> vertices{
        {0.5f, LIFT, 0.5f}, {-0.5f, LIFT, 0.5f}, {-0.5f, LIFT, -0.5f}, {0.5f, LIFT, -0.5f}};
    std::vector<int> triangles;
    for (int k = 0; k <= segments; ++k) {
        const float angle = 2 * Mathf::PI * static_cast<float>(k) / static_cast<float>(segments);
        vertices.push_back({0.5f * std::cos(angle), LIFT, 0.5f * std::sin(angle)});
    }
    for (int k = 0; k < segments; ++k) {
        // The corner of the quadrant this piece of the edge lies in.
        const int quadrant = 4 * k / segments;
        triangles.insert(triangles.end(), {quadrant, 4 + k, 5 + k});
    }
    return FacingUp(vertices, triangles);
}

}  // namespace HoleMeshes
