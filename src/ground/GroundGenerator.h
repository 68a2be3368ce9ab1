#pragma once
// The ground: both playgrounds with the hole's opening cut out and its walls copied in, regenerated as the
// hole moves; the connecting path between them; and the animated sea behind the level.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/render/VertexWave.h"

class Mesh;
class MeshCollider;
class MeshFilter;
class MeshRenderer;
class Transform;

class GroundGenerator : public Copyable<GroundGenerator> {
public:
    static constexpr float PLAYGROUND_WIDTH = 5.5f;
    static constexpr float PLAYGROUND_HEIGHT = 9.5f;
    static constexpr float GROUNDS_OFFSET = 6.0f;
    static constexpr float HOLE_INITIAL_OFFSET_Z = 0.6f;
    static constexpr float HOLE_DIAMETER = 1.0f;

    // A playground mesh holds, in this order, the vertices of a 4 x 4 grid (index 4 x column + row), of the
    // hole's walls and copies of the rim's; and the indices of the grid's triangles (the quad under the hole
    // left out), of the walls' and of a fan from each rim quadrant to its grid corner.
    static constexpr int GRID_VERTEX_COUNT = 16;
    static constexpr int GRID_TRIANGLE_COUNT = 16;
    static constexpr int GRID_INDEX_COUNT = 3 * GRID_TRIANGLE_COUNT;
    static constexpr int PlaygroundVertexCount(int wallVertices, int rimVertices) {
        return GRID_VERTEX_COUNT + wallVertices + rimVertices;
    }
    // A fan of n rim vertices has n - 1 triangles.
    static constexpr int PlaygroundIndexCount(int wallIndices, int rimVertices) {
        return GRID_INDEX_COUNT + wallIndices + 3 * (rimVertices - 4);
    }

    static inline Ref<GroundGenerator> instance;
    static inline bool stopVerticalMeshGen = false;

    // The sea behind the level: its grid, its noise and the speed the noise drifts at.
    struct SeaSettings {
        Vector2 size{10, 30};
        float edgeSize = 1.5f;
        float smooth = 0.2f;
        float smoothScale = 0.5f;
        float animationSpeed = 0.3f;
    };

    // Authored.
    SeaSettings sea;
    MeshFilter* firstGroundMeshFilter = nullptr;
    MeshCollider* firstGroundMeshCollider = nullptr;
    MeshFilter* secondGroundMeshFilter = nullptr;
    MeshCollider* secondGroundMeshCollider = nullptr;
    MeshFilter* connectingPathMeshFilter = nullptr;
    MeshCollider* connectingPathMeshCollider = nullptr;
    MeshFilter* backSeaMeshFilter = nullptr;
    std::shared_ptr<const Mesh> holeMesh;
    Transform* holeTransform = nullptr;

    std::vector<Vector3> bottomLeftVerts, bottomRightVerts, topRightVerts, topLeftVerts;
    std::vector<Vector3> initialVertsPos;
    bool needRecalculateNormals = true;
    float holeHalf = 0.5f;

    static float PlaygroundCenter() { return PLAYGROUND_WIDTH / 2; }

    static void InitPlayground();
    void GeneratePlayground();
    static void UpdateGround();
    static void RecalculateNormals();
    static void UpdateConnectingPath();
    void GenerateFirstPlayground(bool initialGeneration);
    void GenerateSecondPlayground(bool initialGeneration);
    Mesh& GeneratePlaygroundPart(Mesh& mesh, float zOffset, bool initialGeneration);
    int GetGroundPointForAroundHoleTriange(int triangleIndex) const;
    void InitGroundMesh();
    // Why this hole mesh cannot be cut into the playgrounds (an empty rim quadrant, or two rim vertices of
    // equal x in one quadrant), or an empty text when it can.
    static std::string CheckHoleMesh(const Mesh& holeMesh);

    void GenerateConnectingPath();
    void IntitBackSea();
    // The sea's swell at this noise offset, handed to its material: the renderer moves the vertices, so the
    // mesh stays as IntitBackSea built it.
    void GenerateBackSea(float offset);
    // The swell's shape at this noise offset, from the settings.
    VertexWave SeaWave(float offset) const;

    void Awake() override;

private:
    // What a playground's mesh was last generated from. The same inputs write the same mesh again, so a
    // hole that has not moved since regenerates nothing and leaves its collider as it is.
    struct Generation {
        const Mesh* mesh = nullptr;
        std::uint64_t meshVersion = 0;  // right after that generation
        const Mesh* holeMesh = nullptr;
        std::uint64_t holeMeshVersion = 0;
        Vector3 hole;
        float holeHalf = 0;
        bool initialGeneration = false;
        bool stopVerticalMeshGen = false;
        bool normalsRecalculated = false;
    };
    // Whether regenerating `mesh` now would write exactly what the last generation wrote.
    bool Unchanged(const Generation& last, const Mesh& mesh, bool initialGeneration) const;

    Routine BackSeaAnimation();
    // GenerateFirstPlayground / GenerateSecondPlayground for the given playground's references.
    void RegeneratePlayground(MeshFilter* filter, MeshCollider* collider, float zOffset,
                              bool initialGeneration, Generation& last, const char* which);
    // The rim lists in the order the playground mesh holds them: BL, BR, TR, TL.
    std::array<const std::vector<Vector3>*, 4> RimQuadrants() const {
        return {&bottomLeftVerts, &bottomRightVerts, &topRightVerts, &topLeftVerts};
    }
    int RimVertexCount() const;
    // Every quadrant holds a vertex; the regeneration needs the first entry of each.
    bool RimComplete() const;

    std::array<Generation, 2> _generations;  // first playground, second
    // The path mesh, made by the first GenerateConnectingPath and rewritten in place afterwards.
    std::shared_ptr<Mesh> _pathMesh;
    // The sea's renderer, whose material carries the swell; found by IntitBackSea.
    MeshRenderer* _seaRenderer = nullptr;
};
