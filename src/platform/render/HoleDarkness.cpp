#include "platform/render/HoleDarkness.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace HoleDarkness {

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
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->SetNormals(std::vector<Vector3>(vertices.size(), Vector3::Up()));
    mesh->RecalculateBounds();
    return mesh;
}

GameObject* CreateFloor(Transform& hole, std::shared_ptr<Material> material, float depth) {
    GameObject* floor = GameObject::Create("HoleFloor", &hole);
    floor->AddComponent<MeshFilter>(FloorMesh(depth));
    floor->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return floor;
}

}  // namespace HoleDarkness
