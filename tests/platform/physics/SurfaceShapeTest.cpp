// The surface's own refit against Bullet's refitTree over the same triangles: every node, every subtree
// header and the local bounds must come out the same, or bodies would meet another ground than Bullet's.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/physics/PhysicsRecords.h"

namespace {

constexpr int SIDE = 9;  // vertices along each side of the grid

// A wavy grid of (SIDE - 1)² quads, two triangles each, three vertices at the origin with a zero-area
// triangle over them, as collapsed walls leave one, and a vertex that no triangle uses, outside the rest.
struct Surface {
    Surface() {
        for (int x = 0; x < SIDE; ++x)
            for (int z = 0; z < SIDE; ++z)
                vertices.push_back(
                    {static_cast<float>(x), 0.1f * static_cast<float>((x * z) % 3), static_cast<float>(z)});
        for (int x = 0; x + 1 < SIDE; ++x)
            for (int z = 0; z + 1 < SIDE; ++z) {
                const int a = x * SIDE + z, b = a + 1, c = a + SIDE, d = c + 1;
                triangles.insert(triangles.end(), {a, b, c, b, d, c});
            }
        const int first = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), 3, Vector3::Zero());
        triangles.insert(triangles.end(), {first, first + 1, first + 2});
        vertices.push_back({-3, 7, -3});
        arrays = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(triangles.size() / 3), triangles.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(vertices.size()), &vertices[0].x, static_cast<int>(sizeof(Vector3)));
    }
    Bounds All() const {
        Bounds bounds{vertices[0], vertices[0]};
        for (Vector3 v : vertices) bounds = {Vector3::Min(bounds.min, v), Vector3::Max(bounds.max, v)};
        return bounds;
    }

    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
};

// The quantized boxes of nodes or subtree headers, one by one.
template <class Boxes>
void ExpectSameBoxes(const Boxes& a, const Boxes& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (int i = 0; i < a.size(); ++i)
        for (int axis = 0; axis < 3; ++axis) {
            ASSERT_EQ(a[i].m_quantizedAabbMin[axis], b[i].m_quantizedAabbMin[axis]) << what << " " << i;
            ASSERT_EQ(a[i].m_quantizedAabbMax[axis], b[i].m_quantizedAabbMax[axis]) << what << " " << i;
        }
}

void ExpectSameTree(btBvhTriangleMeshShape& ours, btBvhTriangleMeshShape& bullets) {
    ExpectSameBoxes(ours.getOptimizedBvh()->getQuantizedNodeArray(),
                    bullets.getOptimizedBvh()->getQuantizedNodeArray(), "node");
    ExpectSameBoxes(ours.getOptimizedBvh()->getSubtreeInfoArray(),
                    bullets.getOptimizedBvh()->getSubtreeInfoArray(), "subtree");
    btVector3 minA, maxA, minB, maxB;
    ours.getAabb(btTransform::getIdentity(), minA, maxA);
    bullets.getAabb(btTransform::getIdentity(), minB, maxB);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(minA[axis], minB[axis]) << "axis " << axis;
        EXPECT_EQ(maxA[axis], maxB[axis]) << "axis " << axis;
    }
}

TEST(SurfaceShapeTest, RefitsEveryNodeAsBulletsOwnRefit) {
    Surface ours, bullets;
    SurfaceShape shape(ours.arrays.get());
    btBvhTriangleMeshShape reference(bullets.arrays.get(), true);
    std::mt19937 random(7);
    // Moved as the hole moves the ground's walls and rows: a part shifted, then everything jittered, then
    // part of the grid sunk below the rest and raised above it, so that the bounds change in every way.
    const auto moves = {
        +[](std::vector<Vector3>& v, std::mt19937&) {
            for (size_t i = 0; i < v.size() / 2; ++i) v[i].x += 0.25f;
        },
        +[](std::vector<Vector3>& v, std::mt19937& r) {
            std::uniform_real_distribution<float> d(-0.3f, 0.3f);
            for (Vector3& p : v) p += Vector3{d(r), d(r), d(r)};
        },
        +[](std::vector<Vector3>& v, std::mt19937&) {
            for (size_t i = 0; i < v.size(); i += 3) v[i].y -= 2.0f;
        },
        +[](std::vector<Vector3>& v, std::mt19937&) {
            for (size_t i = 1; i < v.size(); i += 4) v[i].y += 5.0f;
        },
    };
    for (auto move : moves) {
        std::mt19937 copy = random;
        move(ours.vertices, random);
        move(bullets.vertices, copy);
        const Bounds all = ours.All();
        shape.Refit(all, ours.vertices, ours.triangles);
        reference.refitTree(ToBullet(all.min), ToBullet(all.max));
        ExpectSameTree(shape, reference);
    }
}

}  // namespace
