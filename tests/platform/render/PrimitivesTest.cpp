/*
 * Checks the built-in solid meshes by their geometry alone, without drawing anything. A table of
 * factory functions lets one test put each solid through the same size, winding and normal checks.
 * The helpers go from a triangle number to its corners, then to a face direction and a centroid,
 * which ExpectFacing compares with the wanted side and the stored normals. The other tests pin
 * down what is particular to the round solids and the pyramid.
 */
#include "platform/render/Primitives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>


namespace {

struct Solid {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
};

const Solid SOLIDS[] = {{"Cube", Primitives::Cube},
                        {"Sphere", Primitives::Sphere},
                        {"Cylinder", Primitives::Cylinder},
                        {"Pyramid", Primitives::Pyramid}};

// A triangle's three indices sit together, so triangle 2 uses entries 6, 7 and 8. The indices must
// already be known to be valid, which ExpectFacing asserts first.
Vector3 Corner(const Mesh& mesh, size_t triangle, int corner) {
    return mesh.Vertices()[static_cast<size_t>(mesh.Triangles()[3 * triangle + static_cast<size_t>(corner)])];
}

// The cross product that points to the front of a triangle wound clockwise seen from its front.
Vector3 FaceDirection(const Mesh& mesh, size_t triangle) {
    const Vector3 a = Corner(mesh, triangle, 0), b = Corner(mesh, triangle, 1), c = Corner(mesh, triangle, 2);
    return Vector3::Cross(b - a, c - a);
}

Vector3 Centroid(const Mesh& mesh, size_t triangle) {
    return (Corner(mesh, triangle, 0) + Corner(mesh, triangle, 1) + Corner(mesh, triangle, 2)) / 3.0f;
}

// Every triangle faces the side `front(centroid)` points to, and the normals of its corners agree.
void ExpectFacing(const Mesh& mesh, const std::function<Vector3(Vector3)>& front, const std::string& what) {
    // A failed ASSERT leaves only this helper, so the caller's loop still goes on to the next
    // solid. Both conditions must hold before the loop below indexes vertices and normals.
    ASSERT_TRUE(mesh.TrianglesValid()) << what;
    ASSERT_EQ(mesh.Normals().size(), mesh.Vertices().size()) << what;
    for (size_t t = 0; t < mesh.Triangles().size() / 3; ++t) {
        const Vector3 face = FaceDirection(mesh, t);
        // The cross product is as long as twice the triangle's area. Near zero it has no usable
        // direction, and the sign tests below would mean nothing.
        ASSERT_GT(face.Magnitude(), 1e-6f) << what << " triangle " << t << " is degenerate";
        EXPECT_GT(Vector3::Dot(face, front(Centroid(mesh, t))), 0) << what << " triangle " << t;
        for (int corner = 0; corner < 3; ++corner) {
            const Vector3 n =
                mesh.Normals()[static_cast<size_t>(mesh.Triangles()[3 * t + static_cast<size_t>(corner)])];
            EXPECT_NEAR(n.Magnitude(), 1, 1e-5f) << what << " triangle " << t;
            EXPECT_GT(Vector3::Dot(n, face), 0) << what << " triangle " << t;
        }
    }
}

}  // namespace

TEST(PrimitivesTest, SolidsAreUnitSizedCentredAndFaceOutward) {
    for (const Solid& solid : SOLIDS) {
        std::shared_ptr<Mesh> mesh = solid.make();
        ASSERT_NE(mesh, nullptr) << solid.name;
        const Bounds& bounds = mesh->bounds();
        for (float extent : {bounds.min.x, bounds.min.y, bounds.min.z})
            EXPECT_NEAR(extent, -0.5f, 1e-5f) << solid.name;
        for (float extent : {bounds.max.x, bounds.max.y, bounds.max.z})
            EXPECT_NEAR(extent, 0.5f, 1e-5f) << solid.name;
        // Each solid is convex around its origin, so outward is away from the origin.
        ExpectFacing(
            *mesh, [](Vector3 centroid) { return centroid; }, solid.name);
    }
}

TEST(PrimitivesTest, RoundSolidsMatchTheirColliders) {
    const std::shared_ptr<Mesh> sphere = Primitives::Sphere(), cylinder = Primitives::Cylinder();
    for (Vector3 v : sphere->Vertices()) EXPECT_NEAR(v.Magnitude(), 0.5f, 1e-5f);
    for (Vector3 v : cylinder->Vertices()) {
        const float radius = std::hypot(v.x, v.z);
        // A vertex lies either on the rim or on the axis, in the middle of a cap.
        EXPECT_TRUE(std::fabs(radius - 0.5f) < 1e-5f || radius < 1e-6f) << radius;
        EXPECT_NEAR(std::fabs(v.y), 0.5f, 1e-6f);
    }
}

TEST(PrimitivesTest, PyramidStandsOnASquareBaseUnderItsApex) {
    std::shared_ptr<Mesh> mesh = Primitives::Pyramid();
    int apexes = 0;
    for (Vector3 v : mesh->Vertices()) {
        if (v.y > 0) {
            EXPECT_EQ(v, (Vector3{0, 0.5f, 0}));
            ++apexes;
        } else {
            // Halves are exact in binary floating point, so these comparisons need no tolerance.
            EXPECT_EQ(v.y, -0.5f);
            EXPECT_EQ(std::fabs(v.x), 0.5f);
            EXPECT_EQ(std::fabs(v.z), 0.5f);
        }
    }
    EXPECT_EQ(apexes, 4);  // one per side, so that each side shades flat
    // Four sides plus two triangles for the square base, with three indices each, make 18.
    EXPECT_EQ(mesh->Triangles().size(), 6u * 3);
}

