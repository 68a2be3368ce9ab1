/*
 * Builds a small scene with two playgrounds, the path between them, the sea and a hole, moves the
 * hole about and checks the meshes the generator writes. A playground mesh holds its 16 grid
 * vertices first, then the hole's walls, then copies of the rim; its triangles follow as grid,
 * walls and the fans that join the rim to the square cut around it. The helpers slice the meshes
 * by that order, so a change of layout has to be made in them too. Build has to run before them,
 * since it creates the hole and the generator they read. Which playgrounds an update rewrites
 * depends on the game's state, which tests set through SetState.
 */
#include "ground/GroundGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/GameController.h"
#include "core/HoleMeshes.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineTest.h"
#include "support/MathAssertions.h"

namespace {

using State = GameController::LevelState;

// Twice the signed area, pointing to the front of a triangle wound clockwise seen from its front.
Vector3 Face(const Mesh& mesh, int triangle) {
    const auto v = mesh.Vertices();
    const auto t = mesh.Triangles();
    const Vector3 a = v[t[3 * triangle]], b = v[t[3 * triangle + 1]], c = v[t[3 * triangle + 2]];
    // The result is not normalised, so a triangle without area gives zero. With a at the origin, b
    // at z 1 and c at x 1 it is (0, 1, 0): facing up, with an area of a half.
    return Vector3::Cross(b - a, c - a);
}

// The area the triangles cover seen from above, where those facing down count against it.
float Area(const Mesh& mesh, int first, int count) {
    // `first` and `count` are triangles, not indices. Upright wall triangles have no y in their
    // face and add nothing. Overlapping or flipped triangles change the sum, which is how the
    // tests find them.
    float area = 0;
    for (int t = first; t < first + count; ++t) area += Face(mesh, t).y / 2;
    return area;
}

// The wall mesh with its vertices in reverse order, so that every rim list arrives unsorted.
std::shared_ptr<Mesh> Reversed(const Mesh& original) {
    std::vector<Vector3> vertices(original.Vertices().rbegin(), original.Vertices().rend());
    std::vector<int> triangles;
    // Each index is mirrored along with the vertices, so triangles keep their corners and their
    // winding: among 10 vertices, index 0 becomes 9.
    for (int index : original.Triangles()) triangles.push_back(original.VertexCount() - 1 - index);
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    return mesh;
}

// The wall mesh plus more vertices; the walls' triangles still name only the original ones.
std::shared_ptr<Mesh> WithExtraVertices(const Mesh& original, const std::vector<Vector3>& extra) {
    std::vector<Vector3> vertices(original.Vertices().begin(), original.Vertices().end());
    // Appended at the end, so the indices copied below still name the same positions.
    vertices.insert(vertices.end(), extra.begin(), extra.end());
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(original.Triangles());
    return mesh;
}

// The pointers are null until Build has run, so the helpers that read the hole or the generator
// need it first. A later Build in the same test points them at the newly made objects.
class GroundGeneratorTest : public EngineTest {
protected:
    struct Ground {
        MeshFilter* filter = nullptr;
        MeshCollider* collider = nullptr;
        // Looked up at each call, so it gives the mesh the filter holds at that moment.
        const Mesh& mesh() const { return *filter->SharedMesh(); }
    };

    // The flag is static and outlives the scene. Cleared at both ends, a test that stops the walls
    // cannot affect one that runs after it.
    GroundGeneratorTest() { GroundGenerator::stopVerticalMeshGen = false; }
    ~GroundGeneratorTest() override { GroundGenerator::stopVerticalMeshGen = false; }

    // The generator's scene; its creation step runs once `author` has set the fields.
    GroundGenerator& Build(std::shared_ptr<const Mesh> holeMesh = HoleMeshes::Wall(),
                           const std::function<void(GroundGenerator&)>& author = {}) {
        hole = &GameObject::Create("Hole")->transform();
        first = MakeGround("FirstGround");
        second = MakeGround("SecondGround");
        path = MakeGround("ConnectingPath");
        GameObject* seaObject = GameObject::Create("BackSea");
        sea = seaObject->AddComponent<MeshFilter>(std::make_shared<Mesh>());
        seaMaterial = std::make_shared<Material>("BackSea");
        seaObject->AddComponent<MeshRenderer>()->SetSharedMaterial(seaMaterial);
        GameObject* object = GameObject::Create("GroundGenerator");
        // Inactive while the component is added, or the creation step would run before the
        // generator has its meshes and its hole.
        object->SetActive(false);
        generator = object->AddComponent<GroundGenerator>();
        generator->firstGroundMeshFilter = first.filter;
        generator->firstGroundMeshCollider = first.collider;
        generator->secondGroundMeshFilter = second.filter;
        generator->secondGroundMeshCollider = second.collider;
        generator->connectingPathMeshFilter = path.filter;
        generator->connectingPathMeshCollider = path.collider;
        generator->backSeaMeshFilter = sea;
        generator->holeMesh = std::move(holeMesh);
        generator->holeTransform = hole;
        // Comes after the defaults, so a test can replace one of them, as the test of a sea
        // without a renderer does with the filter.
        if (author) author(*generator);
        object->SetActive(true);
        return *generator;
    }

    static Ground MakeGround(const std::string& name) {
        GameObject* object = GameObject::Create(name);
        // The collider gets no mesh here. It has to come from the generator, which the collider
        // test relies on.
        return {object->AddComponent<MeshFilter>(std::make_shared<Mesh>()),
                object->AddComponent<MeshCollider>()};
    }

    // A game controller that only answers CurrentState: disabled, so that it never starts a level.
    void SetState(State state) {
        // Made at the first call, so tests that do not set a state run without a game controller
        // in the scene.
        if (game == nullptr) {
            game = GameObject::Create("Game")->AddComponent<GameController>();
            game->SetEnabled(false);
        }
        // Written straight into the field, so none of the controller's own steps for a change of
        // level run.
        game->levelState = state;
    }

    int WallVertexCount() const { return generator->holeMesh->VertexCount(); }
    int WallIndexCount() const { return static_cast<int>(generator->holeMesh->Triangles().size()); }
    // Grid and wall indices come before the fans, and three indices make a triangle.
    int FirstFanTriangle() const { return (GroundGenerator::GRID_INDEX_COUNT + WallIndexCount()) / 3; }
    int FanTriangleCount(const Mesh& mesh) const {
        return static_cast<int>(mesh.Triangles().size()) / 3 - FirstFanTriangle();
    }
    std::span<const Vector3> WallVertices(const Mesh& mesh) const {
        // Skips the grid and takes as many vertices as the hole mesh has, rim and lower ones
        // alike.
        return mesh.Vertices().subspan(GroundGenerator::GRID_VERTEX_COUNT,
                                       static_cast<size_t>(WallVertexCount()));
    }
    std::span<const Vector3> RimCopies(const Mesh& mesh) const {
        // What is left after the grid and the walls, to the end of the mesh.
        return mesh.Vertices().subspan(GroundGenerator::GRID_VERTEX_COUNT +
                                       static_cast<size_t>(WallVertexCount()));
    }

    // The grid is stored column by column: vertex 4 * c + r has its x from column c and its z from
    // row r, so vertex 6 is column 1, row 2.
    void ExpectGrid(const Mesh& mesh, const float (&columns)[4], const float (&rows)[4]) const {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_TRUE(Near(mesh.Vertices()[4 * c + r], {columns[c], 0, rows[r]}))
                    << "grid " + std::to_string(4 * c + r);
    }

    void ExpectWallsAtHole(const Mesh& mesh) const {
        // Compares with where the hole is now. A test that moved it since the last regeneration
        // has to put it back before calling this.
        const Vector3 at = hole->Position();
        for (int i = 0; i < WallVertexCount(); ++i)
            EXPECT_TRUE(Near(WallVertices(mesh)[i], generator->holeMesh->Vertices()[i] + at))
                << "wall " + std::to_string(i);
    }

    void ExpectWallIndicesWritten(const Mesh& mesh) const {
        // The walls' indices are those of the hole mesh moved up by the grid's vertices: index 0
        // there is 16 here. The first mismatch ends the loop, so a wrong offset is not reported
        // for each index.
        for (int i = 0; i < WallIndexCount(); ++i)
            ASSERT_EQ(mesh.Triangles()[GroundGenerator::GRID_INDEX_COUNT + i],
                      generator->holeMesh->Triangles()[i] + GroundGenerator::GRID_VERTEX_COUNT)
                << i;
    }

    // Ground and fan triangles face up unless they have no area; wall triangles face the hole's axis.
    void ExpectWinding(const Mesh& mesh, const std::string& where) const {
        const Vector3 at = hole->Position();
        const int triangles = static_cast<int>(mesh.Triangles().size()) / 3;
        const int wallsEnd = FirstFanTriangle();
        for (int t = 0; t < triangles; ++t) {
            const Vector3 face = Face(mesh, t);
            // Collapsed walls and closed cuts leave triangles without area. They face nowhere, so
            // there is no direction to check.
            if (face.Magnitude() < 1e-6f) continue;
            if (t >= GroundGenerator::GRID_TRIANGLE_COUNT && t < wallsEnd) {
                // One corner is enough: the vector from it to the axis, kept level, has a positive
                // dot product with a face that looks inward.
                const Vector3 a = mesh.Vertices()[mesh.Triangles()[3 * t]];
                EXPECT_GT(Vector3::Dot(face, Vector3{at.x - a.x, 0, at.z - a.z}), 0)
                    << where << " wall " << t;
            } else {
                EXPECT_GT(face.y, 0) << where << " triangle " << t;
            }
        }
    }

    bool LoggedError() const {
        for (const LogLine& line : log.Lines())
            if (line.level == LogLevel::Error) return true;
        return false;
    }

    Transform* hole = nullptr;
    Ground first, second, path;
    MeshFilter* sea = nullptr;
    std::shared_ptr<Material> seaMaterial;
    GroundGenerator* generator = nullptr;
    GameController* game = nullptr;
};

// The ground is 5.5 wide and the hole starts at x 2.75. The cut reaches half a unit to either
// side, to 2.25 and 3.25.
constexpr float COLUMNS_AT_START[4] = {0, 2.25f, 3.25f, 5.5f};

TEST_F(GroundGeneratorTest, LevelStartCutsTheFirstPlaygroundAroundTheHole) {
    Build();
    // Put somewhere else first, to show that the level start itself moves the hole to its starting
    // place.
    hole->SetPosition({1, 0, 7});
    GroundGenerator::InitPlayground();

    EXPECT_TRUE(Near(hole->Position(), {2.75f, 0, 0.6f}));
    const Mesh& mesh = first.mesh();
    ASSERT_TRUE(mesh.TrianglesValid());
    // The hole stands at z 0.6, so the cut runs from 0.1 to 1.1; the outer rows are the
    // playground's own ends.
    ExpectGrid(mesh, COLUMNS_AT_START, {0, 0.1f, 1.1f, 9.5f});
    ExpectWallsAtHole(mesh);
    ExpectWallIndicesWritten(mesh);
    const auto rim = RimCopies(mesh);
    ASSERT_EQ(rim.size(), 28u);  // 24 rim vertices, the 4 axis points in two quadrants each
    for (Vector3 v : rim) {
        EXPECT_EQ(v.y, 0);
        EXPECT_NEAR(std::hypot(v.x - 2.75f, v.z - 0.6f), 0.5f, 1e-5f);
    }
    // The fans fill the square cut up to the rim's 24-gon exactly, without overlaps.
    const float ringArea = 0.5f * 24 * 0.25f * std::sin(2 * Mathf::PI / 24);
    EXPECT_EQ(FanTriangleCount(mesh), 24);
    // The cut is a unit square and the 24-gon of radius 0.5 covers about 0.776 of it, which leaves
    // about 0.224 for the fans. An overlap or a gap would move the sum.
    EXPECT_NEAR(Area(mesh, FirstFanTriangle(), 24), 1 - ringArea, 1e-4f);
    // 5.5 by 9.5 is 52.25, less the one unit of the cut.
    EXPECT_NEAR(Area(mesh, 0, GroundGenerator::GRID_TRIANGLE_COUNT), 5.5f * 9.5f - 1, 1e-3f);
    EXPECT_TRUE(Near(mesh.Normals()[0], Vector3::Up()));
    // The lowest point is the foot of the walls: the bounds take in the walls and not just the
    // flat ground.
    EXPECT_TRUE(Near(mesh.bounds().min, {0, -HoleMeshes::WALL_DEPTH, 0}));
    EXPECT_TRUE(Near(mesh.bounds().max, {5.5f, 0, 9.5f}));
    // The hole's own wall mesh meets the rim rules: nothing to complain about.
    EXPECT_FALSE(LoggedError());
}

TEST_F(GroundGeneratorTest, LevelStartLeavesTheSecondPlaygroundClosedAndItsWallsAsTheyWere) {
    Build();
    GroundGenerator::InitPlayground();
    const Mesh& mesh = second.mesh();
    // The hole at z 0.6 lies before this playground, so both edges of the cut are held at its near
    // end, 15.5. The rows in between have no depth, and the last one spans the whole length.
    ExpectGrid(mesh, COLUMNS_AT_START, {15.5f, 15.5f, 15.5f, 25});
    EXPECT_NEAR(Area(mesh, 0, GroundGenerator::GRID_TRIANGLE_COUNT), 5.5f * 9.5f, 1e-3f);
    // The fans are still in the mesh, squeezed flat: the cut is closed by moving vertices, not by
    // leaving triangles out.
    EXPECT_NEAR(Area(mesh, FirstFanTriangle(), FanTriangleCount(mesh)), 0, 1e-6f);
    // At the first start the walls have not been written yet, neither their vertices nor, below,
    // their indices.
    for (Vector3 v : WallVertices(mesh)) EXPECT_EQ(v, Vector3::Zero());
    for (int i = 0; i < WallIndexCount(); ++i)
        EXPECT_EQ(mesh.Triangles()[GroundGenerator::GRID_INDEX_COUNT + i], 0);

    // The walls of the last second-stage regeneration stay below the closed surface at the next start.
    SetState(State::Second);
    // A spot on the second playground, so this update writes the walls there for the first time.
    hole->SetPosition({2, 0, 20});
    GroundGenerator::UpdateGround();
    GroundGenerator::InitPlayground();
    // InitPlayground moved the hole back to the start. ExpectWallsAtHole measures from the hole,
    // so it has to stand again where the walls were last written; nothing is regenerated by this.
    hole->SetPosition({2, 0, 20});
    ExpectGrid(mesh, COLUMNS_AT_START, {15.5f, 15.5f, 15.5f, 25});
    ExpectWallsAtHole(mesh);
    ExpectWallIndicesWritten(mesh);
}

TEST_F(GroundGeneratorTest, RimIsSortedIntoFourQuadrantsAndFannedToTheirCorners) {
    // With the vertices in reverse order, the lists checked below are right only if the generator
    // sorts them itself.
    GroundGenerator& g = Build(Reversed(*HoleMeshes::Wall(16, 1.5f)));
    const std::vector<Vector3>* lists[4] = {&g.bottomLeftVerts, &g.bottomRightVerts, &g.topRightVerts,
                                            &g.topLeftVerts};
    // Where each list begins and ends, going round the rim from the left over the bottom, the
    // right and the top. The end of one is the start of the next.
    const Vector3 ends[4][2] = {{{-0.5f, 0, 0}, {0, 0, -0.5f}},
                                {{0, 0, -0.5f}, {0.5f, 0, 0}},
                                {{0.5f, 0, 0}, {0, 0, 0.5f}},
                                {{0, 0, 0.5f}, {-0.5f, 0, 0}}};
    for (int q = 0; q < 4; ++q) {
        const std::vector<Vector3>& list = *lists[q];
        // Sixteen rim vertices make four steps to a quadrant, and so five points with both axis
        // points counted.
        ASSERT_EQ(list.size(), 5u) << q;
        EXPECT_EQ(list.front(), ends[q][0]) << q;
        EXPECT_EQ(list.back(), ends[q][1]) << q;
        // x grows along the two bottom lists and shrinks along the two top ones, which makes the
        // four one walk around the hole.
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_EQ(list[i].x > list[i - 1].x, q < 2) << "quadrant " << q << " entry " << i;
    }
    // The inner corners of the grid by 4 * column + row: 5 is bottom left, 9 bottom right, 10 top
    // right and 6 top left.
    const int corners[4] = {5, 9, 10, 6};
    for (int t = 0; t < 16; ++t) EXPECT_EQ(g.GetGroundPointForAroundHoleTriange(t), corners[t / 4]) << t;

    GroundGenerator::InitPlayground();
    const Mesh& mesh = first.mesh();
    ASSERT_EQ(FanTriangleCount(mesh), 16);
    const int rimStart = 16 + WallVertexCount();
    for (int t = 0; t < 16; ++t) {
        // Four triangles and five rim copies to a quadrant. Triangle 6 has q 1 and j 2: it joins
        // the entries 2 and 3 of the second list to corner 9.
        const int q = t / 4, j = t % 4, listStart = rimStart + 5 * q;
        const auto fan = mesh.Triangles().subspan(static_cast<size_t>(3 * (FirstFanTriangle() + t)), 3);
        EXPECT_EQ(fan[0], listStart + j) << t;
        EXPECT_EQ(fan[1], listStart + j + 1) << t;
        EXPECT_EQ(fan[2], g.GetGroundPointForAroundHoleTriange(t)) << t;
    }
    const float ringArea = 0.5f * 16 * 0.25f * std::sin(2 * Mathf::PI / 16);
    // The 16-gon covers about 0.765 of the unit square, less than the 24-gon of the default walls,
    // so the fans fill a little more.
    EXPECT_NEAR(Area(mesh, FirstFanTriangle(), 16), 1 - ringArea, 1e-4f);
}

TEST_F(GroundGeneratorTest, RimVerticesSharingAPositionCountOnce) {
    std::shared_ptr<Mesh> walls = HoleMeshes::Wall(16, 1.5f);
    // A hard edge: every vertex once more at the same position.
    std::vector<Vector3> copies(walls->Vertices().begin(), walls->Vertices().end());
    // With doubles left in the lists, the fans would get triangles without width between two equal
    // points.
    GroundGenerator& g = Build(WithExtraVertices(*walls, copies));
    for (const auto* list : {&g.bottomLeftVerts, &g.bottomRightVerts, &g.topRightVerts, &g.topLeftVerts})
        EXPECT_EQ(list->size(), 5u);
    // The walls keep all their vertices, doubles included, and only the rim copies shrink to four
    // lists of five. No level has been started here: the mesh has its full size from the creation
    // step on.
    EXPECT_EQ(first.mesh().VertexCount(),
              GroundGenerator::PlaygroundVertexCount(2 * walls->VertexCount(), 20));
}

TEST_F(GroundGeneratorTest, StoppedWallsCollapseToThePointWhateverTheGeneration) {
    Build();
    GroundGenerator::InitPlayground();
    GroundGenerator::stopVerticalMeshGen = true;
    // Between the playgrounds, past the end of the first at 9.5 and before the second at 15.5.
    hole->SetPosition({2.75f, 0, 12});
    // Called directly and with both values, since a level start and an update take different paths
    // for the walls.
    for (bool initialGeneration : {true, false}) {
        for (const Ground* ground : {&first, &second}) {
            if (ground == &first) {
                generator->GenerateFirstPlayground(initialGeneration);
            } else {
                generator->GenerateSecondPlayground(initialGeneration);
            }
            const Mesh& mesh = ground->mesh();
            for (Vector3 v : WallVertices(mesh)) ASSERT_EQ(v, Vector3::Zero()) << initialGeneration;
            // The second playground's fresh wall indices (all zero) are written too.
            ExpectWallIndicesWritten(mesh);
            // The collapsed walls have no area and are passed over; what is checked here is that
            // grid and fans still face up.
            ExpectWinding(mesh, initialGeneration ? "initial" : "update");
        }
    }
}

TEST_F(GroundGeneratorTest, NormalsAreRecomputedOnlyWhenFlaggedAndForBothPlaygroundsInChanging) {
    Build();
    GroundGenerator::InitPlayground();  // leaves the flag set
    // The first vertex after the grid belongs to the walls.
    const int wallVertex = GroundGenerator::GRID_VERTEX_COUNT;
    // Its triangles have no area yet, so there is no direction to make a normal from.
    EXPECT_EQ(second.mesh().Normals()[wallVertex], Vector3::Zero());  // walls still collapsed at zero

    SetState(State::Changing);
    // In Changing one update writes both playgrounds. The first uses up the flag, so the second
    // gets its normals only if the flag is raised for it as well.
    hole->SetPosition({2.75f, 0, 9.3f});
    GroundGenerator::UpdateGround();
    EXPECT_EQ(generator->needRecalculateNormals, false);
    const Vector3 inward = second.mesh().Normals()[wallVertex];
    EXPECT_NEAR(inward.Magnitude(), 1, 1e-5f);  // the walls at the hole face its axis now
    EXPECT_NEAR(inward.y, 0, 1e-5f);

    // The first playground finds the flag cleared and keeps the normals of its walls, though they collapsed;
    // the second is flagged in between.
    GroundGenerator::stopVerticalMeshGen = true;
    // The hole has not moved; the changed wall flag alone makes this update write the meshes
    // again.
    GroundGenerator::UpdateGround();
    EXPECT_EQ(first.mesh().Normals()[wallVertex], inward);
    EXPECT_EQ(second.mesh().Normals()[wallVertex], Vector3::Zero());
    // The bounds are renewed together with the normals, so without the flag they still reach down
    // to where the walls were.
    EXPECT_NEAR(first.mesh().bounds().min.y, -HoleMeshes::WALL_DEPTH, 1e-6f);

    GroundGenerator::RecalculateNormals();
    GroundGenerator::UpdateGround();
    EXPECT_EQ(first.mesh().Normals()[wallVertex], Vector3::Zero());
    // Asked for again, the bounds shrink to the flat ground, as the collapsed walls no longer
    // reach below it.
    EXPECT_NEAR(first.mesh().bounds().min.y, 0, 1e-6f);
}

TEST_F(GroundGeneratorTest, UpdateGroundRegeneratesWhatTheHoleCanTouchInEachState) {
    struct Case {
        State state;
        bool first, second;
    };
    const Case cases[] = {{State::First, true, false},
                          {State::Second, false, true},
                          {State::Changing, true, true},
                          {State::GameNotActive, true, true}};
    Build();
    GroundGenerator::InitPlayground();
    float z = 1;
    // One scene for the four states, so a case starts from the meshes the one before it left.
    for (const Case& c : cases) {
        SetState(c.state);
        hole->SetPosition({2, 0, z += 0.5f});  // a hole that stands still regenerates nothing
        // A version read before the update and compared after it tells whether the mesh was
        // written, even where the new vertices equal the old.
        const std::uint64_t firstVersion = first.mesh().Version(), secondVersion = second.mesh().Version();
        GroundGenerator::UpdateGround();
        EXPECT_EQ(first.mesh().Version() != firstVersion, c.first) << ToString(c.state);
        EXPECT_EQ(second.mesh().Version() != secondVersion, c.second) << ToString(c.state);
    }
}

TEST_F(GroundGeneratorTest, HoleAtOrBeyondTheFarEdgeClosesTheCutThere) {
    struct Case {
        float holeZ;
        float rows[4];
        bool closed;
    };
    // At 9.3 the cut would run from 8.8 to 9.8, and its far side is held at 9.5. At 10.2 both
    // sides, 9.7 and 10.7, are held there, so no opening is left.
    const Case cases[] = {{.holeZ = 9.3f, .rows = {0, 8.8f, 9.5f, 9.5f}, .closed = false},
                          {.holeZ = 10.2f, .rows = {0, 9.5f, 9.5f, 9.5f}, .closed = true}};
    Build();
    for (const Case& c : cases) {
        hole->SetPosition({2.75f, 0, c.holeZ});
        // Called directly, so no game state is needed; false means an update and not a level
        // start.
        generator->GenerateFirstPlayground(false);
        const Mesh& mesh = first.mesh();
        ExpectGrid(mesh, COLUMNS_AT_START, c.rows);
        for (Vector3 v : RimCopies(mesh)) EXPECT_LE(v.z, 9.5f) << c.holeZ;
        ExpectWallsAtHole(mesh);  // the walls keep their full shape, beyond the edge too
        if (c.closed) {
            // With the cut closed the fans are flat, and the grid covers the full 5.5 by 9.5
            // again.
            EXPECT_NEAR(Area(mesh, FirstFanTriangle(), FanTriangleCount(mesh)), 0, 1e-6f);
            EXPECT_NEAR(Area(mesh, 0, GroundGenerator::GRID_TRIANGLE_COUNT), 5.5f * 9.5f, 1e-3f);
        }
    }
}

TEST_F(GroundGeneratorTest, GeneratedGroundFacesUpWhereverTheHoleIs) {
    Build();
    GroundGenerator::InitPlayground();
    ExpectWinding(first.mesh(), "start, first");
    ExpectWinding(second.mesh(), "start, second");
    // In this state an update writes both playgrounds, so each spot tests the one with the hole
    // and the one without.
    SetState(State::Changing);
    // The spots push the cut against the edges: at 0.5, 0.5 it touches the near corner, at 5, 9
    // the far corner at 5.5, 9.5. At z 9.3 it sticks out over the end, at 16.1 it lies just inside
    // the second playground, and at 24.5 it touches that one's end at 25.
    for (Vector3 at : {Vector3{0.5f, 0, 0.5f}, Vector3{5, 0, 9}, Vector3{1.3f, 0, 4.2f},
                       Vector3{2.75f, 0, 9.3f}, Vector3{2.75f, 0, 16.1f}, Vector3{4.4f, 0, 24.5f}}) {
        hole->SetPosition(at);
        GroundGenerator::UpdateGround();
        ExpectWinding(first.mesh(), "first at z " + std::to_string(at.z));
        ExpectWinding(second.mesh(), "second at z " + std::to_string(at.z));
    }
}

TEST_F(GroundGeneratorTest, CollidersFollowEachRegenerationSoItemsFallThroughTheOpening) {
    Build();
    GroundGenerator::InitPlayground();
    // The same mesh object for drawing and for physics, so an opening that is seen is also one
    // that things fall through.
    EXPECT_EQ(first.collider->SharedMesh(), first.filter->SharedMesh());
    EXPECT_EQ(second.collider->SharedMesh(), second.filter->SharedMesh());
    EXPECT_EQ(path.collider->SharedMesh(), path.filter->SharedMesh());

    GameObject* ball = GameObject::Create("Ball");
    // Its centre is one radius above ground that is still whole there: the hole stands at x 2.75,
    // z 0.6 after the level start.
    ball->transform().SetPosition({1.2f, 0.1f, 5});
    ball->AddComponent<SphereCollider>()->SetRadius(0.1f);
    ball->AddComponent<Rigidbody>();
    // Lets the ball settle first. Otherwise the fall below could not be told from a ball that had
    // no ground under it to begin with.
    Frames(30);
    EXPECT_NEAR(ball->transform().Position().y, 0.1f, 0.02f);  // resting on the ground

    SetState(State::First);
    // The hole goes right under the resting ball. If the collider kept the old shape, the ball
    // would stay at 0.1.
    hole->SetPosition({1.2f, 0, 5});
    GroundGenerator::UpdateGround();
    Frames(60);
    EXPECT_LT(ball->transform().Position().y, -0.5f);
}

// A hole held still writes the same ground again: nothing is regenerated, so the mesh keeps its version and
// neither the renderer nor the collider has anything to do. Whatever would change the mesh does regenerate.
TEST_F(GroundGeneratorTest, AHoleStandingStillRegeneratesNothing) {
    Build();
    GroundGenerator::InitPlayground();  // leaves the normals' flag set
    SetState(State::First);
    hole->SetPosition({2, 0, 4});
    GroundGenerator::UpdateGround();
    // Taken after the move has been written, so the updates that follow have nothing new to bring.
    const std::uint64_t moved = first.mesh().Version();
    GroundGenerator::UpdateGround();
    GroundGenerator::RecalculateNormals();  // they are this spot's already
    GroundGenerator::UpdateGround();
    EXPECT_EQ(first.mesh().Version(), moved);

    // Two checks in one: after the change an update has to write the mesh, and the next one must
    // leave it alone. The second catches a change that is not marked as dealt with and would
    // regenerate in each frame.
    auto regenerates = [&](const char* what, const std::function<void()>& change) {
        const std::uint64_t before = first.mesh().Version();
        change();
        GroundGenerator::UpdateGround();
        EXPECT_NE(first.mesh().Version(), before) << what;
        const std::uint64_t after = first.mesh().Version();
        GroundGenerator::UpdateGround();
        EXPECT_EQ(first.mesh().Version(), after) << what << ", then held still";
    };
    regenerates("moved", [&] { hole->SetPosition({3, 0, 4}); });
    // The move kept the normals of the spot before; asked for, they are made here.
    regenerates("normals asked for", [] { GroundGenerator::RecalculateNormals(); });
    regenerates("walls stopped", [] { GroundGenerator::stopVerticalMeshGen = true; });
    // The edit gives the mesh another version than the one the generator left, which is how it can
    // tell that someone else wrote to it.
    regenerates("mesh edited elsewhere", [&] { first.filter->SharedMesh()->EditVertices()[0].y = 1; });
    EXPECT_TRUE(Near(first.mesh().Vertices()[0], {0, 0, 0}));
}

TEST_F(GroundGeneratorTest, PathIsOpenWhereTheHoleIsOnIt) {
    struct Case {
        float holeZ;
        float rows[4];
        float area;
    };
    // The path runs from z 9.5 to 15.5 and is one unit wide, so closed it covers 6. A hole at 12.5
    // cuts out 12 to 13 and leaves 5. Before or beyond the path, both sides of the cut are held at
    // its nearer end.
    const Case cases[] = {{.holeZ = 0.6f, .rows = {9.5f, 9.5f, 9.5f, 15.5f}, .area = 6},
                          {.holeZ = 12.5f, .rows = {9.5f, 12, 13, 15.5f}, .area = 5},
                          {.holeZ = 16.1f, .rows = {9.5f, 15.5f, 15.5f, 15.5f}, .area = 6}};
    // Two triangles before the cut and two after it. The gap between rows 1 and 2 has none, so it
    // closes when the rows meet and not through other indices.
    const std::vector<int> triangles{0, 1, 4, 1, 5, 4, 2, 3, 6, 3, 7, 6};
    Build();
    GroundGenerator::UpdateConnectingPath();
    const std::shared_ptr<Mesh> pathMesh = path.filter->SharedMesh();
    for (const Case& c : cases) {
        hole->SetPosition({2.75f, 0, c.holeZ});
        GroundGenerator::UpdateConnectingPath();
        // One mesh, rewritten in place: the collider and the renderer keep the same object.
        ASSERT_EQ(path.filter->SharedMesh(), pathMesh);
        ASSERT_EQ(path.collider->SharedMesh(), pathMesh);
        const Mesh& mesh = *pathMesh;
        ASSERT_EQ(mesh.VertexCount(), 8);
        EXPECT_TRUE(std::ranges::equal(mesh.Triangles(), triangles));
        for (int r = 0; r < 4; ++r) {
            EXPECT_TRUE(Near(mesh.Vertices()[r], {2.25f, 0, c.rows[r]})) << "left row " + std::to_string(r);
            EXPECT_TRUE(Near(mesh.Vertices()[4 + r], {3.25f, 0, c.rows[r]}))
                << "right row " + std::to_string(r);
        }
        EXPECT_NEAR(Area(mesh, 0, 4), c.area, 1e-4f) << c.holeZ;
        // Zero is allowed, as the triangles on a closed side have no area; facing down is not.
        for (int t = 0; t < 4; ++t) EXPECT_GE(Face(mesh, t).y, 0) << t;
        // Up, or zero where a vertex borders only closed-up triangles.
        for (Vector3 n : mesh.Normals()) EXPECT_TRUE(n == Vector3::Up() || n == Vector3::Zero()) << c.holeZ;
    }
}

TEST_F(GroundGeneratorTest, SeaIsAnEquilateralLatticeOfOwnVertexTriangles) {
    GroundGenerator& g = Build();
    const Mesh& mesh = *sea->SharedMesh();
    ASSERT_EQ(g.initialVertsPos.size(), 1566u);
    ASSERT_EQ(mesh.VertexCount(), 1566);
    ASSERT_EQ(mesh.Triangles().size(), 1566u);
    // Triangles share no vertices, so the indices simply count up.
    for (int i = 0; i < 1566; ++i) ASSERT_EQ(mesh.Triangles()[i], i);
    // The height of an equilateral triangle with sides of 1.5, which is the distance from one row
    // to the next.
    const float h = 1.5f * std::sqrt(3.0f) / 2;
    EXPECT_NEAR(h, 1.299f, 1e-3f);
    // Nine cells of two triangles make 54 vertices to a row, and 1566 are 29 such rows.
    const size_t perRow = 9 * 2 * 3;
    EXPECT_TRUE(Near(g.initialVertsPos[0], {0, 0, 0}));
    // Odd rows are shifted by half a side, 0.75; row 2 is back at x 0. Without the shift the sides
    // would not be equal.
    EXPECT_TRUE(Near(g.initialVertsPos[perRow], {0.75f, 0, h})) << "row 1";
    EXPECT_TRUE(Near(g.initialVertsPos[2 * perRow], {0, 0, 2 * h})) << "row 2";
    for (size_t t = 0; t < 522; ++t) {
        const Vector3 a = g.initialVertsPos[3 * t], b = g.initialVertsPos[3 * t + 1],
                      c = g.initialVertsPos[3 * t + 2];
        EXPECT_GT(Vector3::Cross(b - a, c - a).y, 0) << t;
        for (float edge : {Vector3::Distance(a, b), Vector3::Distance(b, c), Vector3::Distance(c, a)})
            EXPECT_NEAR(edge, 1.5f, 1e-4f) << t;
    }
}

TEST_F(GroundGeneratorTest, SeaOfOneRowOrColumnIsEmpty) {
    // A single row or column of points encloses no cell. Sizes below one and negative ones have to
    // end the same way, as an empty mesh and not as a negative count.
    for (Vector2 size : {Vector2{1, 30}, Vector2{10, 1}, Vector2{0.5f, 0.5f}, Vector2{-3, 30}}) {
        GroundGenerator& g =
            Build(HoleMeshes::Wall(), [size](GroundGenerator& gen) { gen.sea.size = size; });
        // A few frames, so that the work done per frame meets the empty sea as well.
        Frames(2);
        EXPECT_EQ(sea->SharedMesh()->VertexCount(), 0) << size.x << " x " << size.y;
        EXPECT_TRUE(sea->SharedMesh()->Triangles().empty());
        EXPECT_TRUE(g.initialVertsPos.empty());
        EXPECT_FALSE(LoggedError());
    }
}

TEST_F(GroundGeneratorTest, SeaSwellsThroughItsMaterialAtItsSpeedWhileItsMeshStaysAtRest) {
    // Read before the scene is built, because the phase checked below also counts the time step
    // that was current at creation.
    const float creationDelta = Time::DeltaTime();
    GroundGenerator& g = Build(HoleMeshes::Wall(), [](GroundGenerator& gen) {
        gen.sea.smooth = 0.2f;
        gen.sea.smoothScale = 0.5f;
        gen.sea.animationSpeed = 0.3f;
    });
    // The version after building is the reference: the same number 30 frames later shows that the
    // vertices were not written again.
    const std::uint64_t built = sea->SharedMesh()->Version();
    Frames(30);
    const std::optional<VertexWave> wave = seaMaterial->Wave();
    ASSERT_TRUE(wave.has_value());
    EXPECT_FLOAT_EQ(wave->frequency, 0.2f);
    EXPECT_FLOAT_EQ(wave->height, 0.5f);
    EXPECT_FLOAT_EQ(wave->sway, 0.6f);
    EXPECT_FLOAT_EQ(wave->swayDrift, 0.3f);
    // Speed times the time passed: 0.3 for the creation step and the 30 frames after it.
    EXPECT_NEAR(wave->phase, 0.3f * (creationDelta + 30 * Time::DeltaTime()), 1e-5f);
    // Nothing on the CPU moves the vertices: the mesh is uploaded once.
    EXPECT_EQ(sea->SharedMesh()->Version(), built);
    EXPECT_TRUE(std::ranges::equal(sea->SharedMesh()->Vertices(), g.initialVertsPos));
}

TEST_F(GroundGeneratorTest, SeaWithoutARendererSaysSoAndStaysStill) {
    Build(HoleMeshes::Wall(), [](GroundGenerator& gen) {
        // A filter on an object without a renderer, so no material can be reached from it. The one
        // Build made belongs to the old sea object and must stay without a wave.
        gen.backSeaMeshFilter =
            GameObject::Create("Bare")->AddComponent<MeshFilter>(std::make_shared<Mesh>());
    });
    Frames(2);
    EXPECT_TRUE(log.Contains("GroundGenerator: the sea has no renderer with a material; it stays still"));
    EXPECT_FALSE(seaMaterial->Wave().has_value());
}

TEST_F(GroundGeneratorTest, StaticOperationsWithoutAGeneratorLogAnError) {
    // Build is not called, so the scene has no generator and the static functions must get by
    // without one.
    const std::pair<const char*, void (*)()> operations[] = {
        {"GroundGenerator.InitPlayground", GroundGenerator::InitPlayground},
        {"GroundGenerator.UpdateGround", GroundGenerator::UpdateGround},
        {"GroundGenerator.RecalculateNormals", GroundGenerator::RecalculateNormals},
        {"GroundGenerator.UpdateConnectingPath", GroundGenerator::UpdateConnectingPath}};
    for (const auto& [name, operation] : operations) {
        // Cleared for each operation, so the message found comes from the call just made.
        log.Clear();
        operation();
        EXPECT_TRUE(log.Contains(std::string(name) + ": no GroundGenerator in the scene")) << name;
    }
}

TEST_F(GroundGeneratorTest, HoleMeshRimFaultsAreReportedAndLeaveTheGroundUntouched) {
    // `make` gives a fresh mesh for each use, `error` is a part of the expected message, and
    // `generates` says whether the ground is built in spite of the fault.
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Mesh>()> make;
        const char* error;
        bool generates;
    };
    const std::shared_ptr<Mesh> walls = HoleMeshes::Wall(16, 1.5f);
    // Its x is given to a second vertex further down, which makes the order by x in that quadrant
    // undecided.
    const Vector3 tr1 = walls->Vertices()[2];  // the second rim vertex, in the top-right quadrant
    const Case cases[] = {
        {"no hole mesh", [] { return std::shared_ptr<Mesh>(); }, "no hole mesh", false},
        {"half a ring",
         [] {
             auto mesh = std::make_shared<Mesh>();
             // The three points at height 0 have an x above zero, so the left half of the rim is
             // empty; the fourth lies below the rim.
             mesh->SetVertices(
                 std::vector<Vector3>{{0.5f, 0, 0}, {0.3f, 0, 0.4f}, {0.3f, 0, -0.4f}, {0.3f, -1, 0.4f}});
             mesh->SetTriangles(std::vector<int>{0, 1, 3});
             return mesh;
         },
         "has no vertex in its bottom-left quadrant", false},
        {"equal x",
         [&] {
             // At rim height, with the x of an existing vertex and another z. This fault is
             // reported, but the ground is still generated.
             return WithExtraVertices(*walls, {{tr1.x, 0, tr1.z + 0.05f}});
         },
         "two vertices of equal x in its top-right quadrant", true},
    };
    EXPECT_EQ(GroundGenerator::CheckHoleMesh(*walls), "");
    for (const Case& c : cases) {
        // CheckHoleMesh takes a reference, so the case without a mesh can be seen only through the
        // generator's own log.
        if (std::shared_ptr<Mesh> mesh = c.make()) {
            EXPECT_NE(GroundGenerator::CheckHoleMesh(*mesh).find(c.error), std::string::npos) << c.name;
        }
        LogCapture caseLog;
        Build(c.make());
        EXPECT_TRUE(caseLog.Contains(c.error)) << c.name;
        // The fault was logged while building. Cleared, the log shows what the level start itself
        // says about it.
        caseLog.Clear();
        GroundGenerator::InitPlayground();
        EXPECT_EQ(caseLog.Contains("stays as it was"), !c.generates) << c.name;
        if (!c.generates) {
            // A refused hole mesh must leave no half-written ground: a vertex other than zero
            // would mean that the generation had begun.
            for (Vector3 v : first.mesh().Vertices()) EXPECT_EQ(v, Vector3::Zero()) << c.name;
        }
    }
}

}  // namespace
