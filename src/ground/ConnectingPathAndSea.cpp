// GroundGenerator's connecting path between the playgrounds and its animated sea behind the level.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "ground/GroundGenerator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/FrameTimer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/Transform.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "util/SceneRole.h"

namespace {
FrameTimer g_sea("sea");

constexpr int PATH_VERTICES = 8;
// Rows 0-3 along x = left (vertices 0-3) and x = right (4-7); the quad 1-2-5-6 under the hole is left out.
constexpr std::array<int, 12> PATH_TRIANGLES{0, 1, 4, 1, 5, 4, 2, 3, 6, 3, 7, 6};
// How far the noise sways a sea vertex sideways from its rest position.
constexpr float SEA_SWAY = 0.6f;
// The sway's noise drifts against the height's, and slower.
constexpr float SEA_SWAY_DRIFT = 0.3f;

}  // namespace

void GroundGenerator::UpdateConnectingPath() {
    GroundGenerator* self = SceneRole(instance, "GroundGenerator.UpdateConnectingPath");
    if (self != nullptr) self->GenerateConnectingPath();
}

void GroundGenerator::GenerateConnectingPath() {
    if (holeTransform == nullptr || connectingPathMeshFilter == nullptr ||
        connectingPathMeshCollider == nullptr) {
        Debug::LogError(
            "GroundGenerator: the hole or the connecting path's mesh holder or collider is missing; the "
            "path is not generated");
        return;
    }
    // One mesh, rewritten in place from then on: the path is regenerated in every physics step of a transit.
    const bool firstBuild = _pathMesh == nullptr;
    if (firstBuild) {
        _pathMesh = std::make_shared<Mesh>();
        _pathMesh->SetVertices(std::array<Vector3, PATH_VERTICES>{});
        _pathMesh->SetTriangles(PATH_TRIANGLES);
    }
    const float start = PLAYGROUND_HEIGHT, end = PLAYGROUND_HEIGHT + GROUNDS_OFFSET;
    const float left = PlaygroundCenter() - holeHalf, right = PlaygroundCenter() + holeHalf;
    const float holeZ = holeTransform->Position().z;
    const float rows[4] = {start, std::clamp(holeZ - holeHalf, start, end),
                           std::clamp(holeZ + holeHalf, start, end), end};
    const std::span<Vector3> vertices = _pathMesh->EditVertices();
    for (int r = 0; r < 4; ++r) {
        vertices[r] = {left, 0, rows[r]};
        vertices[4 + r] = {right, 0, rows[r]};
    }
    _pathMesh->RecalculateNormals();
    // Rows 0 and 3 never move, so the bounds are those of the first build.
    if (firstBuild) _pathMesh->RecalculateBounds();
    connectingPathMeshFilter->SetSharedMesh(_pathMesh);
    connectingPathMeshCollider->SetSharedMesh(_pathMesh);
}

void GroundGenerator::IntitBackSea() {
    if (backSeaMeshFilter == nullptr) {
        Debug::LogError("GroundGenerator: the sea has no mesh holder; there is no sea");
        return;
    }
    const float e = sea.edgeSize, columns = sea.size.x, rowCount = sea.size.y;
    const float h = std::sqrt(e * e - e * e * 0.5f * 0.5f);
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    auto triangle = [&](Vector3 a, Vector3 b, Vector3 c) {
        vertices.insert(vertices.end(), {a, b, c});
        const int n = static_cast<int>(vertices.size());
        triangles.insert(triangles.end(), {n - 3, n - 2, n - 1});
    };

    // Rows alternate between x offsets 0 and e / 2; cells of the shifted rows reach back by e / 2. The last
    // row of the lattice is the far edge of the one before it, so it has no cells of its own.
    Vector3 o;
    float c = 1;
    for (int i = 0; static_cast<float>(i) < rowCount - 1; ++i) {
        for (int cell = 0; static_cast<float>(cell) < columns - 1; ++cell) {
            const float x = static_cast<float>(cell) * e;
            if (c > 0) {
                triangle(o + Vector3{x, 0, 0}, o + Vector3{x + e / 2, 0, h}, o + Vector3{x + e, 0, 0});
                triangle(o + Vector3{x + e, 0, 0}, o + Vector3{x + e / 2, 0, h},
                         o + Vector3{x + e + e / 2, 0, h});
            } else {
                triangle(o + Vector3{x, 0, 0}, o + Vector3{x - e / 2, 0, h}, o + Vector3{x + e / 2, 0, h});
                triangle(o + Vector3{x, 0, 0}, o + Vector3{x + e / 2, 0, h}, o + Vector3{x + e, 0, 0});
            }
        }
        o.z += h;
        o.x += c * e / 2;
        c = -c;
    }

    initialVertsPos = vertices;
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    backSeaMeshFilter->SetSharedMesh(std::move(mesh));
    _seaRenderer = backSeaMeshFilter->gameObject().GetComponent<MeshRenderer>();
    if (_seaRenderer == nullptr || _seaRenderer->SharedMaterial() == nullptr)
        Debug::LogError("GroundGenerator: the sea has no renderer with a material; it stays still");
    StartRoutine(BackSeaAnimation());
}

Routine GroundGenerator::BackSeaAnimation() {
    float offset = 0;
    for (;;) {
        offset += sea.animationSpeed * Time::DeltaTime();
        GenerateBackSea(offset);
        co_await NextFrame{};
    }
}

void GroundGenerator::GenerateBackSea(float offset) {
    TimedScope timed(g_sea);
    if (_seaRenderer == nullptr || _seaRenderer->SharedMaterial() == nullptr) return;
    _seaRenderer->SharedMaterial()->SetWave(SeaWave(offset));
}

VertexWave GroundGenerator::SeaWave(float offset) const {
    return {.frequency = sea.smooth,
            .height = sea.smoothScale,
            .sway = SEA_SWAY,
            .swayDrift = SEA_SWAY_DRIFT,
            .phase = offset};
}
