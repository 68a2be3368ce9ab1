/*
 * Checks the mesh's derived data: normals, bounds, validity and the version number. Setting
 * vertices or triangles does not compute normals or bounds; these change only when a Recalculate
 * method is called, apart from the normals being resized with the vertices. Writes raise the
 * version, and refused ones leave it alone.
 */
#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/Debug.h"
#include "support/MathAssertions.h"

namespace {

// A ground quad at y = 0, two triangles wound clockwise seen from above.
Mesh GroundQuad() {
    // Vertices 1 and 2 belong to both triangles, 0 and 3 to one each. Tests below rely on this
    // when they look at a single vertex.
    Mesh mesh;
    const std::vector<Vector3> vertices{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}};
    const std::vector<int> triangles{0, 1, 2, 1, 3, 2};
    mesh.SetVertices(vertices);
    mesh.SetTriangles(triangles);
    return mesh;
}

TEST(MeshTest, ClockwiseGroundTrianglesGetUpwardNormals) {
    Mesh mesh = GroundQuad();
    mesh.RecalculateNormals();
    ASSERT_EQ(mesh.Normals().size(), 4u);
    for (Vector3 n : mesh.Normals()) EXPECT_TRUE(Near(n, Vector3::Up()));
}

TEST(MeshTest, SharedVertexNormalWeighsTrianglesByArea) {
    // Vertex 0 is shared by a ground triangle (area 0.5, facing +y) and an upright one (area 2, facing +z).
    Mesh mesh;
    const std::vector<Vector3> vertices{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    const std::vector<int> triangles{0, 1, 2, 0, 3, 4};
    mesh.SetVertices(vertices);
    mesh.SetTriangles(triangles);
    mesh.RecalculateNormals();
    // The cross products are (0, 1, 0) and (0, 0, 4), twice the area of each triangle. Adding them
    // without normalizing first gives (0, 1, 4), so the larger triangle pulls the normal its way.
    EXPECT_TRUE(Near(mesh.Normals()[0], Vector3{0, 1, 4}.Normalized()));
    EXPECT_TRUE(Near(mesh.Normals()[1], Vector3::Up()));
    EXPECT_TRUE(Near(mesh.Normals()[4], Vector3::Forward()));
}

TEST(MeshTest, NormalsSkipBrokenAndDegenerateTriangles) {
    Mesh mesh = GroundQuad();
    // One good triangle is followed by one with no area, one with an index too high, one with a
    // negative index, and a single index left over.
    const std::vector<int> triangles{0, 1, 2, 3, 3, 3, 1, 9, 2, -1, 0, 1, 3};
    mesh.SetTriangles(triangles);
    EXPECT_FALSE(mesh.TrianglesValid());
    mesh.RecalculateNormals();
    // Vertex 0 is also named by the triangle with the index -1, which must add nothing to it.
    EXPECT_TRUE(Near(mesh.Normals()[0], Vector3::Up()));
    EXPECT_TRUE(Near(mesh.Normals()[3], Vector3::Zero()));  // used only by a zero-area triangle
}

TEST(MeshTest, FacetedMeshesGetTheSameNormalsAsAnyOther) {
    // Two tilted facets that own their vertices; listing the second triangle first takes the general path.
    const std::vector<Vector3> vertices{{0, 0, 0}, {0, 0.3f, 1}, {1, 0, 0},
                                        {2, 0, 0}, {2, 1, 1},    {3, 0.5f, 0}};
    Mesh faceted, general;
    faceted.SetVertices(vertices);
    general.SetVertices(vertices);
    faceted.SetTriangles(std::vector<int>{0, 1, 2, 3, 4, 5});
    // The same two triangles in the other order, so the normals must come out equal vertex by
    // vertex.
    general.SetTriangles(std::vector<int>{3, 4, 5, 0, 1, 2});
    faceted.RecalculateNormals();
    general.RecalculateNormals();
    for (size_t i = 0; i < vertices.size(); ++i)
        EXPECT_TRUE(Near(faceted.Normals()[i], general.Normals()[i]));
    // Guards against both paths agreeing on a wrong result: the first facet's normal is (0, 1,
    // -0.3) normalized, whose y is about 0.96.
    EXPECT_GT(faceted.Normals()[0].y, 0.9f);
}

TEST(MeshTest, TrianglesValidChecksCountAndRange) {
    Mesh mesh = GroundQuad();
    EXPECT_TRUE(mesh.TrianglesValid());
    // Four vertices allow the indices 0 to 3, so 4 is the first one out of range.
    const std::vector<int> outOfRange{0, 1, 4};
    mesh.SetTriangles(outOfRange);
    EXPECT_FALSE(mesh.TrianglesValid());
    const std::vector<int> incomplete{0, 1};
    mesh.SetTriangles(incomplete);
    EXPECT_FALSE(mesh.TrianglesValid());
}

TEST(MeshTest, BoundsChangeOnlyOnRequest) {
    Mesh mesh = GroundQuad();
    // The quad has its vertices already, yet the bounds are still zero because nobody asked for
    // them.
    EXPECT_TRUE(Near(mesh.bounds().max, Vector3::Zero()));
    mesh.RecalculateBounds();
    EXPECT_TRUE(Near(mesh.bounds().min, {0, 0, 0}));
    EXPECT_TRUE(Near(mesh.bounds().max, {1, 0, 1}));
    EXPECT_TRUE(Near(mesh.bounds().Center(), {0.5f, 0, 0.5f}));

    // Moves one corner out and down. The old bounds must stand until the next request, which then
    // gives a y range of -2 to 0 and an x range of 0 to 4.
    mesh.EditVertices()[3] = {4, -2, 1};
    EXPECT_TRUE(Near(mesh.bounds().max, {1, 0, 1}));
    mesh.RecalculateBounds();
    EXPECT_TRUE(Near(mesh.bounds().min, {0, -2, 0}));
    EXPECT_TRUE(Near(mesh.bounds().max, {4, 0, 1}));
    EXPECT_TRUE(Near(mesh.bounds().Size(), {4, 2, 1}));
}

TEST(MeshTest, RewritesAtTheSameSizeKeepStorageAndBumpTheVersion) {
    Mesh mesh = GroundQuad();
    // Gives the normals their storage before its address is taken below.
    mesh.RecalculateNormals();
    const Vector3* vertexStorage = mesh.Vertices().data();
    const int* triangleStorage = mesh.Triangles().data();
    const Vector3* normalStorage = mesh.Normals().data();

    std::uint64_t version = mesh.Version();
    // Four vertices as before; another count could force a reallocation and the address checks
    // would mean nothing.
    const std::vector<Vector3> moved{{0, 1, 0}, {0, 1, 1}, {1, 1, 0}, {1, 1, 1}};
    mesh.SetVertices(moved);
    EXPECT_GT(mesh.Version(), version);
    version = mesh.Version();
    const std::vector<int> flipped{0, 2, 1, 1, 2, 3};
    mesh.SetTriangles(flipped);
    EXPECT_GT(mesh.Version(), version);
    version = mesh.Version();
    // A write through EditVertices has to raise the version too, or a user of the version would
    // miss the change.
    mesh.EditVertices()[0].y = 2;
    EXPECT_GT(mesh.Version(), version);
    version = mesh.Version();
    mesh.RecalculateNormals();
    EXPECT_GT(mesh.Version(), version);

    EXPECT_EQ(mesh.Vertices().data(), vertexStorage);
    EXPECT_EQ(mesh.Triangles().data(), triangleStorage);
    EXPECT_EQ(mesh.Normals().data(), normalStorage);
    EXPECT_EQ(mesh.Vertices()[0].y, 2);
}

TEST(MeshTest, NormalsAndUvFollowTheVertexCount) {
    Mesh mesh = GroundQuad();
    mesh.RecalculateNormals();
    // Grows the mesh from four vertices to six, then further down shrinks it to three; arrays that
    // exist must follow both ways.
    const std::vector<Vector3> six(6, Vector3{});
    mesh.SetVertices(six);
    EXPECT_EQ(mesh.Normals().size(), 6u);
    EXPECT_TRUE(mesh.Uv().empty());  // absent texture coordinates stay absent

    const std::vector<Vector2> uv(6, Vector2{1, 1});
    mesh.SetUv(uv);
    const std::vector<Vector3> three(3, Vector3{});
    mesh.SetVertices(three);
    EXPECT_EQ(mesh.Uv().size(), 3u);
    EXPECT_EQ(mesh.Normals().size(), 3u);
}

TEST(MeshTest, NormalsOrUvOfTheWrongCountAreRefused) {
    LogCapture log;
    Mesh mesh = GroundQuad();
    // Three normals, and below five texture coordinates, for a mesh of four vertices. Neither is
    // stored in part, and the version stays the same.
    const std::vector<Vector3> normals(3, Vector3::Up());
    std::uint64_t version = mesh.Version();
    mesh.SetNormals(normals);
    EXPECT_TRUE(mesh.Normals().empty());
    const std::vector<Vector2> uv(5, Vector2{});
    mesh.SetUv(uv);
    EXPECT_TRUE(mesh.Uv().empty());
    EXPECT_EQ(mesh.Version(), version);
    EXPECT_EQ(log.Count("Mesh.Set"), 2u);
}

TEST(MeshTest, ClearEmptiesEverything) {
    Mesh mesh = GroundQuad();
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    mesh.Clear();
    EXPECT_EQ(mesh.VertexCount(), 0);
    EXPECT_TRUE(mesh.Triangles().empty());
    EXPECT_TRUE(mesh.Normals().empty());
    EXPECT_TRUE(Near(mesh.bounds().max, Vector3::Zero()));
    // An empty triangle list is valid: zero indices are a multiple of three and none is out of
    // range.
    EXPECT_TRUE(mesh.TrianglesValid());
}

}  // namespace
