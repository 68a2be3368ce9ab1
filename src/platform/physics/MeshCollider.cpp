/*
 * Turns a mesh into a Bullet collision shape, either a convex hull or a triangle surface with a
 * bounding tree, and later moves that tree to rewritten vertices without rebuilding it. Building
 * leaves the scaled vertices and indices in the collider's record, and the surface shape reads
 * them there, so that record entry must outlive the shape. A refit overwrites the same arrays and
 * then updates the tree from its leaves up. The remaining code answers which triangle a contact
 * point lies on, trying a likely one before searching the tree.
 */
#include "platform/physics/MeshCollider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"

namespace {
// Bullet puts a hull's margin outside its points; a small one keeps hulls from visibly floating.
constexpr float HULL_MARGIN = 0.01f;
// How far a contact point may lie off its triangle (solver and rounding noise) and still count as on it.
constexpr float ON_TRIANGLE_TOLERANCE = 0.005f;

// Writes the scaled vertices and returns their bounds.
Bounds ScaleInto(std::span<const Vector3> vertices, Vector3 scale, std::vector<Vector3>& out) {
    // Seeding from the first vertex means the list must not be empty, and out must already have
    // its size. Bounds are taken after scaling, so a negative scale still gives min below max.
    Bounds bounds{Vector3::Scale(vertices[0], scale), Vector3::Scale(vertices[0], scale)};
    for (size_t i = 0; i < vertices.size(); ++i) {
        out[i] = Vector3::Scale(vertices[i], scale);
        bounds.min = Vector3::Min(bounds.min, out[i]);
        bounds.max = Vector3::Max(bounds.max, out[i]);
    }
    return bounds;
}
}  // namespace

MeshCollider::MeshCollider() = default;

MeshCollider::MeshCollider(const MeshCollider& other)
    : Copyable(other), _sharedMesh(other._sharedMesh), _convex(other._convex) {}

MeshCollider::~MeshCollider() = default;

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    ColliderRecord& record = Record();
    // The record remembers the built mesh by bare address. Clearing it on a change keeps a later
    // mesh allocated at the same address from passing for the built one.
    if (mesh != _sharedMesh) record.builtMesh = nullptr;
    _sharedMesh = std::move(mesh);
    // There is no early return for the same mesh, because its contents may have been rewritten in
    // place.
    if (record.world != nullptr) {
        record.world->RequestRefit(record);
    } else {
        ShapeChanged();
    }
}

void MeshCollider::SetConvex(bool convex) {
    if (convex == _convex) return;
    _convex = convex;
    ShapeChanged();
}

// Compares address and version only, not scale or convexity. Other collider kinds and a missing
// mesh give false.
bool ShapeIsCurrent(const ColliderRecord& record) {
    const auto* collider = dynamic_cast<const MeshCollider*>(&record.owner);
    if (collider == nullptr) return false;
    const std::shared_ptr<Mesh>& mesh = collider->SharedMesh();
    return mesh && record.builtMesh == mesh.get() && record.builtVersion == mesh->Version();
}

std::unique_ptr<btCollisionShape> CreateMeshShape(const MeshCollider& collider, ColliderRecord& record,
                                                  Vector3 scale) {
    // An earlier surface shape of this record reads the arrays freed here, so it must not be used
    // afterwards.
    record.surface.reset();
    const std::shared_ptr<Mesh>& shared = collider.SharedMesh();
    // Noted before the early returns, so a mesh that yields no shape still counts as handled until
    // its version changes.
    record.builtMesh = shared.get();
    record.builtVersion = shared ? shared->Version() : 0;
    if (!shared || shared->VertexCount() == 0) return nullptr;
    const Mesh& mesh = *shared;

    if (collider.Convex()) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false skips recomputing the bounds for each point; one recalculation follows the
        // loop.
        for (Vector3 v : mesh.Vertices()) hull->addPoint(ToBullet(Vector3::Scale(v, scale)), false);
        hull->recalcLocalAabb();
        hull->setMargin(HULL_MARGIN);
        return hull;
    }

    if (mesh.Triangles().empty()) return nullptr;
    if (!mesh.TrianglesValid()) {
        Debug::LogError(
            "MeshCollider on '" + collider.Name() +
            "': the triangle list is incomplete or names missing vertices; the collider has no shape");
        return nullptr;
    }
    // Bullet gets raw pointers into these vectors. The surface lives on the heap, so moving its
    // owner into the record keeps them valid, but the vectors must never be resized afterwards.
    auto surface = std::make_unique<MeshSurface>();
    surface->triangles.assign(mesh.Triangles().begin(), mesh.Triangles().end());
    surface->vertices.resize(mesh.Vertices().size());
    ScaleInto(mesh.Vertices(), scale, surface->vertices);

    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(surface->triangles.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(surface->triangles.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_indexType = PHY_INTEGER;
    part.m_numVertices = static_cast<int>(surface->vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(surface->vertices.data());
    part.m_vertexStride = sizeof(Vector3);
    part.m_vertexType = PHY_FLOAT;
    surface->arrays.addIndexedMesh(part, PHY_INTEGER);

    // The quantized tree is the one Bullet can refit in place.
    auto shape = std::make_unique<SurfaceShape>(&surface->arrays);
    // Not owned: the caller owns the shape, and the surface may use it only while it lives.
    surface->shape = shape.get();
    record.surface = std::move(surface);
    return shape;
}

// Returns false with nothing changed when the vertex count or any index differs. Equal indices
// also mean the validity check made at creation still holds.
bool MeshSurface::Refit(const Mesh& mesh, Vector3 scale) {
    if (mesh.Vertices().size() != vertices.size() || !std::ranges::equal(mesh.Triangles(), triangles))
        return false;
    shape->Refit(ScaleInto(mesh.Vertices(), scale, vertices), vertices, triangles);
    return true;
}

void SurfaceShape::Refit(const Bounds& tree, std::span<const Vector3> vertices,
                         std::span<const int> triangles) {
    btOptimizedBvh& bvh = *getOptimizedBvh();
    // Must precede the quantize calls below, which express positions relative to this range.
    bvh.setQuantizationValues(ToBullet(tree.min), ToBullet(tree.max));
    auto& nodes = bvh.getQuantizedNodeArray();
    // Every triangle is a leaf of its own, so the leaves' bounds together are those of the vertices that the
    // triangles use: the shape's local bounds, as Bullet's refitTree finds them by walking the mesh again.
    Bounds used{Vector3::One() * BT_LARGE_FLOAT, Vector3::One() * -BT_LARGE_FLOAT};
    // The root's escape index is the number of nodes in use; children follow their parent, so walking
    // backwards meets both children of a node before the node itself.
    const int count = nodes[0].isLeafNode() ? 1 : nodes[0].getEscapeIndex();
    for (int i = count - 1; i >= 0; --i) {
        btQuantizedBvhNode& node = nodes[i];
        if (node.isLeafNode()) {
            const int* corner = &triangles[static_cast<size_t>(node.getTriangleIndex()) * 3];
            const Vector3 a = vertices[static_cast<size_t>(corner[0])];
            const Vector3 b = vertices[static_cast<size_t>(corner[1])];
            const Vector3 c = vertices[static_cast<size_t>(corner[2])];
            const Vector3 low = Vector3::Min(Vector3::Min(a, b), c);
            const Vector3 high = Vector3::Max(Vector3::Max(a, b), c);
            used.min = Vector3::Min(used.min, low);
            used.max = Vector3::Max(used.max, high);
            // The last argument picks the rounding, 0 downwards and 1 upwards, so the stored box
            // never shrinks below its triangle.
            bvh.quantize(node.m_quantizedAabbMin, ToBullet(low), 0);
            bvh.quantize(node.m_quantizedAabbMax, ToBullet(high), 1);
            continue;
        }
        // The left child follows its parent directly and the right one follows the left's whole
        // subtree. With i = 0 and a left child of escape index 3, the right child is node 4.
        const btQuantizedBvhNode& left = nodes[i + 1];
        const btQuantizedBvhNode& right =
            left.isLeafNode() ? nodes[i + 2] : nodes[i + 1 + left.getEscapeIndex()];
        for (int axis = 0; axis < 3; ++axis) {
            node.m_quantizedAabbMin[axis] =
                std::min(left.m_quantizedAabbMin[axis], right.m_quantizedAabbMin[axis]);
            node.m_quantizedAabbMax[axis] =
                std::max(left.m_quantizedAabbMax[axis], right.m_quantizedAabbMax[axis]);
        }
    }
    // Subtree headers hold copies of their root nodes' boxes, so they are refreshed once the nodes
    // are final.
    for (int i = 0; i < bvh.getSubtreeInfoArray().size(); ++i) {
        btBvhSubtreeInfo& subtree = bvh.getSubtreeInfoArray()[i];
        subtree.setAabbFromQuantizeNode(nodes[subtree.m_rootNodeIndex]);
    }
    const btVector3 margin(getMargin(), getMargin(), getMargin());
    m_localAabbMin = ToBullet(used.min) - margin;
    m_localAabbMax = ToBullet(used.max) + margin;
}

namespace {
// Parallel faces, either way round.
constexpr float PARALLEL_COSINE = 0.999f;

// Squared forms throughout: this runs for every contact corner of every resting body at every step.
bool OnTriangle(const btVector3* corners, const btVector3& p, const btVector3* facing) {
    const btVector3 normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
    const btScalar area2 = normal.length2();
    if (area2 < Mathf::EPSILON * Mathf::EPSILON) return false;
    if (facing != nullptr) {
        // The facing vector must have unit length; 0.999 allows a tilt of about 2.5 degrees.
        btScalar along = normal.dot(*facing);
        if (along * along < PARALLEL_COSINE * PARALLEL_COSINE * area2) return false;
    }
    const btScalar tolerance2 = ON_TRIANGLE_TOLERANCE * ON_TRIANGLE_TOLERANCE;
    // This is the distance times the normal's length, hence area2 on the other side. At distance
    // 0.004 with normal length 2, 0.000064 stays under 0.0001.
    const btScalar height = (p - corners[0]).dot(normal);
    if (height * height > tolerance2 * area2) return false;
    for (int e = 0; e < 3; ++e) {
        const btVector3 edge = corners[(e + 1) % 3] - corners[e];
        // Negative means beyond this edge. The normal comes from the same corner order, so the
        // sign holds for either winding.
        const btScalar inside = (p - corners[e]).dot(normal.cross(edge));  // scaled by |normal| |edge|
        if (inside < 0 && inside * inside > tolerance2 * area2 * edge.length2()) return false;
    }
    return true;
}

class TriangleFinder final : public btTriangleCallback {
public:
    TriangleFinder(const btVector3& point, const btVector3* facing) : _point(point), _facing(facing) {}
    void processTriangle(btVector3* triangle, int /*partId*/, int triangleIndex) override {
        // Keeps the first match; later candidates are skipped.
        if (found < 0 && OnTriangle(triangle, _point, _facing)) found = triangleIndex;
    }
    int found = -1;

private:
    btVector3 _point;
    const btVector3* _facing;
};
}  // namespace

bool MeshSurface::Corners(int triangle, btVector3* corners) const {
    // With 12 indices, triangle 3 ends at index 11 and passes, while 4 would need 14 and is
    // refused, as is -1.
    if (triangle < 0 || static_cast<size_t>(triangle) * 3 + 2 >= triangles.size()) return false;
    const int* t = &triangles[static_cast<size_t>(triangle) * 3];
    for (int i = 0; i < 3; ++i) corners[i] = ToBullet(vertices[static_cast<size_t>(t[i])]);
    return true;
}

bool MeshSurface::Face(int triangle, btVector3& normal, btVector3& corner) const {
    btVector3 corners[3];
    if (!Corners(triangle, corners)) return false;
    normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
    btScalar length = normal.length();
    // A triangle too thin to have a direction gives false, with normal already overwritten but not
    // unit length.
    if (length < Mathf::EPSILON) return false;
    normal /= length;
    corner = corners[0];
    return true;
}

int MeshSurface::TriangleUnder(const btVector3& point, int likely, const btVector3* facing) const {
    btVector3 corners[3];
    // A likely index of -1 or out of range simply falls through to the search.
    if (Corners(likely, corners) && OnTriangle(corners, point, facing)) return likely;
    TriangleFinder finder(point, facing);
    // Widening the point to a small box lets the tree return triangles that the tolerance would
    // accept.
    btVector3 reach(ON_TRIANGLE_TOLERANCE, ON_TRIANGLE_TOLERANCE, ON_TRIANGLE_TOLERANCE);
    shape->processAllTriangles(&finder, point - reach, point + reach);
    return finder.found;
}
