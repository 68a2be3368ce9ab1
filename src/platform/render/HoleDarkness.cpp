#include "platform/render/HoleDarkness.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace HoleDarkness {

namespace {

// A flat mesh lit as the ground is: every normal straight up.
std::shared_ptr<Mesh> FacingUp(const std::vector<Vector3>& vertices, const std::vector<int>& triangles) {
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->SetNormals(std::vector<Vector3>(vertices.size(), Vector3::Up()));
    mesh->RecalculateBounds();
    return mesh;
}

// A child of the hole drawing `mesh` with `material`.
GameObject* HolePart(Transform& hole, std::string name, std::shared_ptr<Mesh> mesh,
                     std::shared_ptr<Material> material) {
    GameObject* part = GameObject::Create(std::move(name), &hole);
    part->AddComponent<MeshFilter>(std::move(mesh));
    part->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return part;
}

}  // namespace

std::shared_ptr<Mesh> FloorMesh(float depth, int segments) {
    if (!std::isfinite(depth) || depth <= 0) {
        Debug::LogError("HoleDarkness: a floor depth of " + std::to_string(depth) +
                        " is not below the ground; using 1");
        depth = 1;
    }
    if (segments < 3) {
        Debug::LogError("HoleDarkness: a floor of " + std::to_string(segments) +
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

GameObject* CreateFloor(Transform& hole, std::shared_ptr<Material> material, float depth) {
    return HolePart(hole, "HoleFloor", FloorMesh(depth), std::move(material));
}

std::shared_ptr<Mesh> RimMesh(int segments) {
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

GameObject* CreateRim(Transform& hole, std::shared_ptr<Material> material) {
    return HolePart(hole, "HoleRim", RimMesh(), std::move(material));
}

std::shared_ptr<Mesh> CornersMesh(int segments) {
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

GameObject* CreateCorners(Transform& hole, std::shared_ptr<Material> ground) {
    return HolePart(hole, "HoleCorners", CornersMesh(), std::move(ground));
}

}  // namespace HoleDarkness
