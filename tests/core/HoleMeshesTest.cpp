/*
 * Rebuilds the geometry of the hole's generated meshes from their vertex and index arrays and
 * checks it against plain measurements. Triangles are read three indices at a time, and the cross
 * product of two edges tells which way a face looks, while the horizontal length of a vertex gives
 * its distance from the hole's axis. Bad arguments must still give a usable mesh and an error in
 * the fixture's log, which the tests clear before each case. One test builds the floor as an
 * object under a hole and checks its placement and parts.
 */
#include "core/HoleMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "core/HoleObject.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "support/EngineTest.h"

namespace {

using HoleMeshesTest = EngineTest;

TEST_F(HoleMeshesTest, FloorFacesUpAndCoversTheTubeAtItsDepth) {
    auto mesh = HoleMeshes::Floor(0.95f, 12);
    ASSERT_TRUE(mesh->TrianglesValid());
    const auto v = mesh->Vertices();
    const auto t = mesh->Triangles();
    // One triangle per segment, so 12 segments give 36 indices.
    EXPECT_EQ(t.size(), 12u * 3);
    for (size_t i = 0; i < t.size(); i += 3) {
        // Clockwise seen from above: the cross product of the edges points up.
        const Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        EXPECT_GT(Vector3::Cross(b - a, c - a).y, 0) << "triangle " << i / 3;
    }
    for (Vector3 p : v) EXPECT_FLOAT_EQ(p.y, -0.95f);
    for (Vector3 n : mesh->Normals()) EXPECT_EQ(n, Vector3::Up());
    // Even the middle of each rim edge lies outside the tube of radius 0.5.
    for (size_t i = 0; i < t.size(); i += 3) {
        // This relies on the index order: the first corner of a triangle is the centre, and the
        // other two are the ends of a rim edge. With 12 segments an edge's middle lies at
        // cos(15°), about 0.966 of the rim's radius, so the rim needs a radius above about 0.518
        // to pass.
        const Vector3 mid = (v[t[i + 1]] + v[t[i + 2]]) * 0.5f;
        EXPECT_GT((Vector3{mid.x, 0, mid.z}.Magnitude()), 0.5f);
    }
}

// The corners fill exactly the square of the cut outside the round edge, facing up, just above the ground;
// the lip stands on the ground outside the edge and faces up too.
TEST_F(HoleMeshesTest, CornersFillTheSquareOutsideTheEdgeAndTheLipStandsOutsideIt) {
    auto corners = HoleMeshes::Corners(48);
    ASSERT_TRUE(corners->TrianglesValid());
    const auto v = corners->Vertices();
    const auto t = corners->Triangles();
    float area = 0;
    for (size_t i = 0; i < t.size(); i += 3) {
        const Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        const float up = Vector3::Cross(b - a, c - a).y;
        EXPECT_GT(up, 0) << "triangle " << i / 3 << " is clockwise seen from above";
        // The upward part of the cross product is twice the triangle's area seen from above.
        area += up / 2;
    }
    // The square less the 48-gon inscribed in the circle of radius 0.5.
    const float polygon = 0.5f * 48 * 0.25f * std::sin(2 * Mathf::PI / 48);
    EXPECT_NEAR(area, 1 - polygon, 1e-4f);
    for (Vector3 p : v) {
        EXPECT_GT(p.y, 0);
        // The total area alone would not notice triangles in the wrong place, so each vertex must
        // also stay within the unit square.
        EXPECT_LE(std::max(std::fabs(p.x), std::fabs(p.z)), 0.5f + 1e-6f);
    }

    auto rim = HoleMeshes::Rim(24);
    ASSERT_TRUE(rim->TrianglesValid());
    const auto rv = rim->Vertices();
    const auto rt = rim->Triangles();
    for (size_t i = 0; i < rt.size(); i += 3) {
        const Vector3 a = rv[rt[i]], b = rv[rt[i + 1]], c = rv[rt[i + 2]];
        EXPECT_GT(Vector3::Cross(b - a, c - a).y, 0) << "lip triangle " << i / 3;
    }
    for (Vector3 p : rv) {
        EXPECT_GE((Vector3{p.x, 0, p.z}.Magnitude()), 0.5f - 1e-5f);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, HoleMeshes::RIM_HEIGHT + 1e-6f);
    }
}

TEST_F(HoleMeshesTest, BadShapesFallBackWithAnError) {
    struct Case {
        float depth;
        int segments;
        float expectedY;
        size_t expectedTriangles;
    };
    // Each argument falls back on its own: a bad depth becomes 1 and keeps the 12 segments, while
    // 2 segments become the default count and keep the depth of 0.5. NaN fails every comparison,
    // so a plain test for depth <= 0 would let it through.
    for (Case c : {Case{.depth = 0, .segments = 12, .expectedY = -1, .expectedTriangles = 12},
                   Case{.depth = -2, .segments = 12, .expectedY = -1, .expectedTriangles = 12},
                   Case{.depth = NAN, .segments = 12, .expectedY = -1, .expectedTriangles = 12},
                   Case{.depth = 0.5f,
                   .segments = 2,
                   .expectedY = -0.5f,
                   .expectedTriangles = HoleMeshes::FLOOR_SEGMENTS}}) {
        // Without this the count of one error below would include those of earlier cases.
        log.Clear();
        auto mesh = HoleMeshes::Floor(c.depth, c.segments);
        EXPECT_EQ(mesh->Triangles().size(), c.expectedTriangles * 3) << c.depth << ", " << c.segments;
        EXPECT_FLOAT_EQ(mesh->Vertices()[0].y, c.expectedY) << c.depth << ", " << c.segments;
        EXPECT_EQ(log.Lines().size(), 1u) << c.depth << ", " << c.segments;
    }
}

TEST_F(HoleMeshesTest, CreateFloorHangsADrawnFloorUnderTheHole) {
    GameObject* hole = GameObject::Create("Hole");
    hole->transform().SetPosition({2, 0, 3});
    auto material = std::make_shared<Material>("HoleWall");
    GameObject* floor = HoleObject::CreateFloor(hole->transform(), material, 0.95f);

    EXPECT_EQ(floor->transform().Parent(), &hole->transform());
    EXPECT_TRUE(floor->ActiveInHierarchy());
    EXPECT_EQ(floor->transform().Position(), (Vector3{2, 0, 3}));
    ASSERT_NE(floor->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(floor->GetComponent<MeshRenderer>()->SharedMaterial(), material);
    ASSERT_NE(floor->GetComponent<MeshFilter>(), nullptr);
    // The depth is in the mesh's vertices, not in the transform, which stays at the hole's own
    // position.
    EXPECT_FLOAT_EQ(floor->GetComponent<MeshFilter>()->SharedMesh()->bounds().max.y, -0.95f);
    // Only the drawing parts: no collider stops the items falling through.
    EXPECT_EQ(floor->Components().size(), 2u);
}

TEST_F(HoleMeshesTest, WallIsAnInwardTubeUnderARimOnTheAxes) {
    const float depth = 1.5f;
    std::shared_ptr<Mesh> mesh = HoleMeshes::Wall(16, depth);
    ASSERT_TRUE(mesh->TrianglesValid());
    const auto v = mesh->Vertices();
    int rim = 0;
    for (Vector3 p : v) {
        EXPECT_NEAR(std::hypot(p.x, p.z), 0.5f, 1e-6f);
        // Splits the vertices into the top and bottom rings; the exact comparisons then reject any
        // height in between.
        if (p.y > -0.01f) {
            EXPECT_EQ(p.y, 0);
            ++rim;
        } else {
            EXPECT_EQ(p.y, -depth);
        }
    }
    // Exactly one top vertex per segment: a repeated vertex at the seam would make 17.
    EXPECT_EQ(rim, 16);
    for (Vector3 axisPoint :
         {Vector3{-0.5f, 0, 0}, Vector3{0, 0, -0.5f}, Vector3{0.5f, 0, 0}, Vector3{0, 0, 0.5f}})
        EXPECT_NE(std::ranges::find(v, axisPoint), v.end()) << axisPoint.x << axisPoint.z;
    // Every triangle is clockwise seen from the axis, and the normals of its corners agree.
    const auto t = mesh->Triangles();
    for (size_t i = 0; i < t.size(); i += 3) {
        const Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        const Vector3 face = Vector3::Cross(b - a, c - a), centroid = (a + b + c) / 3.0f;
        // The centroid's horizontal part, negated, points from the wall to the axis, so a positive
        // product means the face looks inward.
        EXPECT_GT(Vector3::Dot(face, {-centroid.x, 0, -centroid.z}), 0) << "triangle " << i / 3;
        for (size_t corner = 0; corner < 3; ++corner)
            EXPECT_GT(Vector3::Dot(mesh->Normals()[t[i + corner]], face), 0) << "triangle " << i / 3;
    }
}

TEST_F(HoleMeshesTest, WallFallsBackToItsDefaultsOnBadArguments) {
    struct Case {
        int segments;
        float depth;
        const char* error;
    };
    // 10 segments are refused because a quarter turn would take 2.5 of them, and the rim would
    // miss some of the axis points.
    const Case cases[] = {{0, 2, "rim segments"},
                          {10, 2, "rim segments"},
                          {24, 0.005f, "too shallow"},
                          {24, std::numeric_limits<float>::quiet_NaN(), "too shallow"}};
    const size_t defaultVertices = HoleMeshes::Wall()->Vertices().size();
    for (const Case& c : cases) {
        // The cases share their error texts, so a message left from the one before could hide a
        // missing error.
        log.Clear();
        std::shared_ptr<Mesh> mesh = HoleMeshes::Wall(c.segments, c.depth);
        EXPECT_TRUE(log.Contains(c.error)) << c.segments << " " << c.depth;
        // Zero divides by 4 without a remainder, so it needs the second condition.
        if (c.segments % 4 != 0 || c.segments <= 0) {
            EXPECT_EQ(mesh->Vertices().size(), defaultVertices);
        }
        // A valid depth survives a bad segment count, so the first two cases reach down to -2. NaN
        // > 0.01 is false, which selects the default depth for that case too.
        EXPECT_NEAR(mesh->bounds().min.y, c.depth > 0.01f ? -c.depth : -HoleMeshes::WALL_DEPTH, 1e-6f);
    }
}

}  // namespace
