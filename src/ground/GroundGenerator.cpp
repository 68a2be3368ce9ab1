/*
 * Cuts the hole's opening into the two playground meshes and rewrites them in place as the hole
 * moves. Awake sorts the hole mesh's rim into four quadrant lists and creates meshes of exactly
 * the size those lists require; this has to happen before any generation. InitPlayground then
 * builds a level's start, and UpdateGround regenerates the playgrounds that the game state calls
 * for. Both go through RegeneratePlayground, which skips unchanged input and otherwise lets
 * GeneratePlaygroundPart write grid, walls and fans. The flag needRecalculateNormals is shared by
 * both playgrounds and is used up by the first one to regenerate.
 */
#include "ground/GroundGenerator.h"

#include <algorithm>
#include <functional>
#include <string>

#include "core/GameController.h"
#include "platform/engine/Debug.h"
#include "platform/engine/FrameTimer.h"
#include "platform/engine/Transform.h"
#include "platform/physics/MeshCollider.h"
#include "platform/render/Mesh.h"
#include "util/SceneRole.h"

namespace {
FrameTimer g_ground("ground");

// Hole-mesh vertices above this height form the rim; the walls hang below it.
constexpr float RIM_MIN_Y = -0.01f;
// A rim vertex this close to an axis belongs to the quadrants on both sides of it.
constexpr float QUADRANT_TOLERANCE = 0.01f;
// The quad 5-6-9-10 under the hole is left out.
constexpr std::array<int, GroundGenerator::GRID_INDEX_COUNT> GRID_TRIANGLES{
    0, 1, 4,  1, 5,  4,  1, 2, 5,  2, 6,  5,  2, 3,  6,  3,  7,  6,  4,  5,  8,  5,  9,  8,
    6, 7, 10, 7, 11, 10, 8, 9, 12, 9, 13, 12, 9, 10, 13, 10, 14, 13, 10, 11, 14, 11, 15, 14};
// The corner of the square cut that each rim quadrant's fan shares, in the order of RimQuadrants().
constexpr std::array<int, 4> FAN_CORNERS{5, 9, 10, 6};
// Same order as the quadrant lists, whose index RimProblem uses here.
constexpr std::array<const char*, 4> QUADRANT_NAMES{"bottom-left", "bottom-right", "top-right", "top-left"};

// Vertices on a hard edge of the authored mesh share a position; the rim needs it once.
void AddOnce(std::vector<Vector3>& list, Vector3 v) {
    // A repeated vertex would also give two equal x values in a quadrant, which RimProblem
    // reports.
    if (std::ranges::find(list, v) == list.end()) list.push_back(v);
}

// Sorts the hole mesh's rim vertices into the quadrant lists (BL, BR, TR, TL), each then running from one
// axis point to the next, turning from -x through -z, +x and +z.
void ClassifyRim(const Mesh& hole, const std::array<std::vector<Vector3>*, 4>& lists) {
    for (std::vector<Vector3>* list : lists) list->clear();
    const float t = QUADRANT_TOLERANCE;
    // A vertex on an axis enters two lists: (0, 0, -0.5) goes to bottom-left and bottom-right.
    // Neighbouring fans thus meet in a common point and leave no gap.
    for (Vector3 v : hole.Vertices()) {
        if (v.y <= RIM_MIN_Y) continue;
        if (v.x <= t && v.z <= t) AddOnce(*lists[0], v);
        if (v.x >= -t && v.z <= t) AddOnce(*lists[1], v);
        if (v.x >= -t && v.z >= -t) AddOnce(*lists[2], v);
        if (v.x <= t && v.z >= -t) AddOnce(*lists[3], v);
    }
    // Along a quarter of a round rim x only rises or only falls, so sorting by x gives the order
    // around the hole. The upper half sorts downwards to keep turning the same way, which gives
    // the fans the same winding as the grid's triangles.
    std::ranges::sort(*lists[0], std::less{}, &Vector3::x);
    std::ranges::sort(*lists[1], std::less{}, &Vector3::x);
    std::ranges::sort(*lists[2], std::greater{}, &Vector3::x);
    std::ranges::sort(*lists[3], std::greater{}, &Vector3::x);
}

// Why a rim cannot make the playgrounds' fans, or an empty text.
std::string RimProblem(const std::array<const std::vector<Vector3>*, 4>& quadrants) {
    for (size_t q = 0; q < quadrants.size(); ++q) {
        const std::vector<Vector3>& list = *quadrants[q];
        if (list.empty())
            return std::string("the hole mesh's rim has no vertex in its ") + QUADRANT_NAMES[q] +
                   " quadrant; the playgrounds cannot be generated";
        // Comparing neighbours is enough because ClassifyRim has sorted each list by x.
        if (std::ranges::adjacent_find(list, {}, &Vector3::x) != list.end())
            return std::string("the hole mesh's rim has two vertices of equal x in its ") +
                   QUADRANT_NAMES[q] + " quadrant; the fan around the hole there would be misordered";
    }
    return {};
}

// Signed, so that an expression such as count - 1 gives -1 for an empty list instead of wrapping
// round.
int Count(const std::vector<Vector3>& list) {
    return static_cast<int>(list.size());
}

}  // namespace

// InitGroundMesh gives the filters their meshes, without which RegeneratePlayground refuses to
// work. The opening's half width becomes 1.0 / 2 = 0.5.
void GroundGenerator::Awake() {
    instance = this;
    holeHalf = HOLE_DIAMETER / 2;
    InitGroundMesh();
    IntitBackSea();
}

void GroundGenerator::InitPlayground() {
    GroundGenerator* self = SceneRole(instance, "GroundGenerator.InitPlayground");
    if (self == nullptr) return;
    // The hole moves to (2.75, 0, 0.6) before the meshes are generated, so that the opening is cut
    // where the level starts.
    if (self->holeTransform != nullptr)
        self->holeTransform->SetPosition({PlaygroundCenter(), 0, HOLE_INITIAL_OFFSET_Z});
    self->GeneratePlayground();
}

// Each playground regeneration that succeeds clears the flag, so it is raised again before the
// next one. The last assignment makes the first update after the start recalculate normals as
// well.
void GroundGenerator::GeneratePlayground() {
    needRecalculateNormals = true;
    GenerateFirstPlayground(false);
    needRecalculateNormals = true;
    GenerateConnectingPath();
    needRecalculateNormals = true;
    GenerateSecondPlayground(true);
    needRecalculateNormals = true;
}

void GroundGenerator::UpdateGround() {
    TimedScope timed(g_ground);
    GroundGenerator* self = SceneRole(instance, "GroundGenerator.UpdateGround");
    if (self == nullptr) return;
    switch (GameController::CurrentState()) {
        case GameController::LevelState::First:
            self->GenerateFirstPlayground(false);
            break;
        case GameController::LevelState::Second:
            self->GenerateSecondPlayground(false);
            break;
        case GameController::LevelState::Changing:
        case GameController::LevelState::GameNotActive:
            self->GenerateFirstPlayground(false);
            // The first playground has just used up the flag; without raising it again the second
            // would keep its old normals.
            self->needRecalculateNormals = true;
            self->GenerateSecondPlayground(false);
            break;
    }
}

// Only places a request. The next playground to regenerate serves it, and a refused generation
// leaves it standing.
void GroundGenerator::RecalculateNormals() {
    GroundGenerator* self = SceneRole(instance, "GroundGenerator.RecalculateNormals");
    if (self != nullptr) self->needRecalculateNormals = true;
}

void GroundGenerator::GenerateFirstPlayground(bool initialGeneration) {
    RegeneratePlayground(firstGroundMeshFilter, firstGroundMeshCollider, 0, initialGeneration,
                         _generations[0], "first");
}

// The second playground starts at z = 9.5 + 6 = 15.5 and ends at 25.
void GroundGenerator::GenerateSecondPlayground(bool initialGeneration) {
    RegeneratePlayground(secondGroundMeshFilter, secondGroundMeshCollider, PLAYGROUND_HEIGHT + GROUNDS_OFFSET,
                         initialGeneration, _generations[1], "second");
}

// Skips the work when the mesh already holds the result, which also spares the collider a rebuild.
// `last` must be the record of this same playground, as it describes that mesh alone.
void GroundGenerator::RegeneratePlayground(MeshFilter* filter, MeshCollider* collider, float zOffset,
                                           bool initialGeneration, Generation& last, const char* which) {
    if (filter == nullptr || filter->SharedMesh() == nullptr || collider == nullptr) {
        Debug::LogError(std::string("GroundGenerator: the ") + which +
                        " playground has no mesh holder, mesh or collider; it is not regenerated");
        return;
    }
    Mesh& mesh = *filter->SharedMesh();
    if (collider->SharedMesh() == filter->SharedMesh() && Unchanged(last, mesh, initialGeneration)) {
        // As the generation would have: its normals are those of this very mesh.
        needRecalculateNormals = false;
        return;
    }
    // Read now because GeneratePlaygroundPart clears the flag, and the record below needs to know
    // whether normals were made.
    const bool recalculatesNormals = needRecalculateNormals;
    const std::uint64_t versionBefore = mesh.Version();
    // The mesh is rewritten in place, so the holder keeps it; the collider is told to rebuild its shape.
    GeneratePlaygroundPart(mesh, zOffset, initialGeneration);
    collider->SetSharedMesh(filter->SharedMesh());
    if (mesh.Version() == versionBefore) {  // refused, and logged
        // An empty record has a null mesh and so never matches, which makes the next call try
        // again.
        last = {};
        return;
    }
    // The version is taken after the generation, so a later edit of the mesh by other code shows
    // as a difference. holeMesh and holeTransform cannot be null here, as the generation refuses
    // without them.
    last = {&mesh,    mesh.Version(),    holeMesh.get(),      holeMesh->Version(), holeTransform->Position(),
            holeHalf, initialGeneration, stopVerticalMeshGen, recalculatesNormals};
}

// The z offset is not compared, since each record belongs to one playground with a fixed offset.
// The rim lists are not either: InitGroundMesh clears the records when it refills them. Normals
// count in one direction only: a mesh that has fresh ones serves both kinds of request, one
// without them only a call that asks for none.
bool GroundGenerator::Unchanged(const Generation& last, const Mesh& mesh, bool initialGeneration) const {
    return last.mesh == &mesh && last.meshVersion == mesh.Version() && holeMesh != nullptr &&
           last.holeMesh == holeMesh.get() && last.holeMeshVersion == holeMesh->Version() &&
           holeTransform != nullptr && last.hole == holeTransform->Position() && last.holeHalf == holeHalf &&
           last.initialGeneration == initialGeneration && last.stopVerticalMeshGen == stopVerticalMeshGen &&
           (last.normalsRecalculated || !needRecalculateNormals);
}

// All checks come before the first EditVertices, so a refusal leaves the mesh and its version
// alone; RegeneratePlayground recognises a refusal by that.
Mesh& GroundGenerator::GeneratePlaygroundPart(Mesh& mesh, float zOffset, bool initialGeneration) {
    if (holeMesh == nullptr || holeTransform == nullptr || !RimComplete()) {
        Debug::LogError(
            "GroundGenerator: the hole, its mesh or a quadrant of its rim is missing; the playground "
            "mesh stays as it was");
        return mesh;
    }
    const std::span<const Vector3> wallVertices = holeMesh->Vertices();
    const std::span<const int> wallTriangles = holeMesh->Triangles();
    const int hv = static_cast<int>(wallVertices.size());
    const int ht = static_cast<int>(wallTriangles.size());
    const int rim = RimVertexCount();
    // The writes below index the spans without further checks, so the sizes must match exactly.
    // They stop matching if holeMesh is replaced by one with other counts without a new
    // InitGroundMesh.
    if (mesh.VertexCount() != PlaygroundVertexCount(hv, rim) ||
        static_cast<int>(mesh.Triangles().size()) != PlaygroundIndexCount(ht, rim)) {
        Debug::LogError("GroundGenerator: a playground mesh of " + std::to_string(mesh.VertexCount()) +
                        " vertices does not fit the hole mesh; it stays as it was");
        return mesh;
    }

    const Vector3 hole = holeTransform->Position();
    const float zTop = zOffset + PLAYGROUND_HEIGHT;
    auto clampZ = [zOffset, zTop](float z) { return std::clamp(z, zOffset, zTop); };
    const std::span<Vector3> vertices = mesh.EditVertices();
    const std::span<int> triangles = mesh.EditTriangles();

    // For a hole at x = 2.75 the columns are 0, 2.25, 3.25 and 5.5. Unlike the rows they are not
    // clamped, so the hole's x has to stay between 0.5 and 5 for the quads not to fold over.
    const float columns[4] = {0, hole.x - holeHalf, hole.x + holeHalf, PLAYGROUND_WIDTH};
    // A hole at z = 0.6 gives the first playground the rows 0, 0.1, 1.1 and 9.5. In the second all
    // but the last clamp to 15.5, so its opening has no depth and the surface is closed.
    const float rows[4] = {zOffset, clampZ(hole.z - holeHalf), clampZ(hole.z + holeHalf), zTop};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) vertices[4 * c + r] = {columns[c], 0, rows[r]};
    std::ranges::copy(GRID_TRIANGLES, triangles.begin());

    // At a level start the second playground's walls keep what they held, hidden below its closed surface.
    if (stopVerticalMeshGen || !initialGeneration) {
        // With stopVerticalMeshGen all wall vertices fall on one point and their triangles have no
        // area, which hides the walls without changing the mesh's size. Otherwise the walls follow
        // the hole's position only, not its rotation or scale.
        for (int i = 0; i < hv; ++i)
            vertices[GRID_VERTEX_COUNT + i] = stopVerticalMeshGen ? Vector3::Zero() : wallVertices[i] + hole;
        // The walls' vertices come after the grid's 16, so wall index 0 becomes 16.
        for (int i = 0; i < ht; ++i) triangles[GRID_INDEX_COUNT + i] = wallTriangles[i] + GRID_VERTEX_COUNT;
    }

    int vertex = GRID_VERTEX_COUNT + hv;
    int index = GRID_INDEX_COUNT + ht;
    const auto quadrants = RimQuadrants();
    for (size_t q = 0; q < quadrants.size(); ++q) {
        const int first = vertex;
        for (Vector3 p : *quadrants[q]) {
            p += hole;
            // Rim points past the playground's edge are flattened onto it, just as the rows are.
            // With the hole at z = 9.3, a point 0.5 ahead of it lands on 9.5 instead of 9.8, and
            // so does row 2.
            p.z = clampZ(p.z);
            vertices[vertex++] = p;
        }
        // Each neighbouring pair of rim points forms a triangle with the quadrant's corner, so 5
        // points give 4 triangles. Pairs never span two quadrants, because `first` restarts with
        // each list.
        for (int j = first; j + 1 < vertex; ++j) {
            triangles[index++] = j;
            triangles[index++] = j + 1;
            triangles[index++] = FAN_CORNERS[q];
        }
    }

    // Done on request only; other regenerations keep the normals and bounds of an earlier one.
    if (needRecalculateNormals) {
        mesh.RecalculateNormals();
        mesh.RecalculateBounds();
        needRecalculateNormals = false;
    }
    return mesh;
}

// Counts triangles through the four fans in order, each having one fewer than its points. With 5
// points per quadrant, triangles 0-3 belong to corner 5, 4-7 to 9, 8-11 to 10 and the rest to 6.
int GroundGenerator::GetGroundPointForAroundHoleTriange(int triangleIndex) const {
    const int bl = Count(bottomLeftVerts), br = Count(bottomRightVerts), tr = Count(topRightVerts);
    if (triangleIndex < bl - 1) return FAN_CORNERS[0];
    if (triangleIndex < bl + br - 2) return FAN_CORNERS[1];
    if (triangleIndex < bl + br + tr - 3) return FAN_CORNERS[2];
    return FAN_CORNERS[3];
}

// Points on an axis count twice, as two lists hold them: a rim of 16 points with 4 on the axes
// gives 20, hence 20 - 4 = 16 fan triangles.
int GroundGenerator::RimVertexCount() const {
    int count = 0;
    for (const auto* list : RimQuadrants()) count += Count(*list);
    return count;
}

// PlaygroundIndexCount subtracts one triangle per quadrant, which is right only if none is empty.
bool GroundGenerator::RimComplete() const {
    return std::ranges::none_of(RimQuadrants(), [](const auto* list) { return list->empty(); });
}

// Works on local lists, so a mesh can be checked without a generator and without disturbing one
// that is running.
std::string GroundGenerator::CheckHoleMesh(const Mesh& holeMesh) {
    std::array<std::vector<Vector3>, 4> lists;
    ClassifyRim(holeMesh, {&lists[0], &lists[1], &lists[2], &lists[3]});
    return RimProblem({&lists[0], &lists[1], &lists[2], &lists[3]});
}

void GroundGenerator::InitGroundMesh() {
    needRecalculateNormals = true;
    // The records hold plain mesh pointers, and a new mesh may get the address of an old one.
    _generations = {};
    for (std::vector<Vector3>* list : {&bottomLeftVerts, &bottomRightVerts, &topRightVerts, &topLeftVerts})
        list->clear();
    if (holeMesh == nullptr) {
        Debug::LogError("GroundGenerator: no hole mesh; the playgrounds cannot be generated");
        return;
    }

    // Must precede the sizing below, which counts the vertices in these lists.
    ClassifyRim(*holeMesh, {&bottomLeftVerts, &bottomRightVerts, &topRightVerts, &topLeftVerts});
    if (std::string problem = RimProblem(RimQuadrants()); !problem.empty())
        Debug::LogError("GroundGenerator: " + problem);

    const int hv = holeMesh->VertexCount();
    const int ht = static_cast<int>(holeMesh->Triangles().size());
    const int rim = RimVertexCount();
    // Zeros only fix the size; the triangles have no area until a generation fills them in. At a
    // level start the second playground's walls can still be in this state.
    const std::vector<Vector3> vertices(static_cast<size_t>(PlaygroundVertexCount(hv, rim)));
    const std::vector<int> triangles(static_cast<size_t>(PlaygroundIndexCount(ht, rim)));
    for (MeshFilter* filter : {firstGroundMeshFilter, secondGroundMeshFilter}) {
        if (filter == nullptr) {
            Debug::LogError("GroundGenerator: a playground has no mesh holder");
            continue;
        }
        // Each playground needs a mesh of its own, because both are rewritten in place at
        // different offsets.
        auto mesh = std::make_shared<Mesh>();
        mesh->SetVertices(vertices);
        mesh->SetTriangles(triangles);
        filter->SetSharedMesh(std::move(mesh));
    }
}
