#include "platform/physics/MeshCollider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsWorld.h"

namespace {
// Bullet puts a hull's margin outside its points; a small one keeps hulls from visibly floating.
constexpr float HULL_MARGIN = 0.01f;
// How far a contact point may lie off its triangle (solver and rounding noise) and still count as on it.
constexpr float ON_TRIANGLE_TOLERANCE = 0.005f;

// Writes the scaled vertices and returns their bounds.
Bounds ScaleInto(std::span<const Vector3> vertices, Vector3 scale, std::vector<Vector3>& out) {
    Bounds bounds{Vector3::Scale(vertices[0], scale), Vector3::Scale(vertices[0], scale)};
    for (size_t i = 0; i < vertices.size(); ++i) {
        out[i] = Vector3::Scale(vertices[i], scale);
        bounds.min = Vector3::Min(bounds.min, out[i]);
        bounds.max = Vector3::Max(bounds.max, out[i]);
    }
    return bounds;
}
}  // namespace

// The arrays Bullet reads the triangles from; it copies nothing, so they live as long as the shape.
struct MeshCollider::Surface {
    std::vector<Vector3> vertices;  // scaled into the collider's space
    std::vector<int> triangles;
    btTriangleIndexVertexArray arrays;
    btBvhTriangleMeshShape* shape = nullptr;  // owned by the collider
};

MeshCollider::MeshCollider() = default;

MeshCollider::MeshCollider(const MeshCollider& other)
    : Copyable(other), _sharedMesh(other._sharedMesh), _convex(other._convex) {}

MeshCollider::~MeshCollider() = default;

void MeshCollider::SetSharedMesh(std::shared_ptr<Mesh> mesh) {
    if (mesh != _sharedMesh) _builtMesh = nullptr;
    _sharedMesh = std::move(mesh);
    if (World() != nullptr) {
        World()->RequestRefit(*this);
    } else {
        ShapeChanged();
    }
}

void MeshCollider::SetConvex(bool convex) {
    if (convex == _convex) return;
    _convex = convex;
    ShapeChanged();
}

bool MeshCollider::ShapeIsCurrent() const {
    return _sharedMesh && _builtMesh == _sharedMesh.get() && _builtVersion == _sharedMesh->Version();
}

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vector3 scale) {
    _surface.reset();
    _builtMesh = _sharedMesh.get();
    _builtVersion = _sharedMesh ? _sharedMesh->Version() : 0;
    if (!_sharedMesh || _sharedMesh->VertexCount() == 0) return nullptr;
    const Mesh& mesh = *_sharedMesh;

    if (_convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        for (Vector3 v : mesh.Vertices()) hull->addPoint(ToBullet(Vector3::Scale(v, scale)), false);
        hull->recalcLocalAabb();
        hull->setMargin(HULL_MARGIN);
        return hull;
    }

    if (mesh.Triangles().empty()) return nullptr;
    if (!mesh.TrianglesValid()) {
        Debug::LogError(
            "MeshCollider on '" + Name() +
            "': the triangle list is incomplete or names missing vertices; the collider has no shape");
        return nullptr;
    }
    auto surface = std::make_unique<Surface>();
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
    auto shape = std::make_unique<btBvhTriangleMeshShape>(&surface->arrays, true);
    surface->shape = shape.get();
    _surface = std::move(surface);
    return shape;
}

bool MeshCollider::Refit(Vector3 scale) {
    if (!_surface || !_sharedMesh) return false;
    const Mesh& mesh = *_sharedMesh;
    Surface& surface = *_surface;
    if (mesh.Vertices().size() != surface.vertices.size() ||
        !std::ranges::equal(mesh.Triangles(), surface.triangles))
        return false;
    Bounds bounds = ScaleInto(mesh.Vertices(), scale, surface.vertices);
    surface.shape->refitTree(ToBullet(bounds.min), ToBullet(bounds.max));
    _builtMesh = &mesh;
    _builtVersion = mesh.Version();
    return true;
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
        btScalar along = normal.dot(*facing);
        if (along * along < PARALLEL_COSINE * PARALLEL_COSINE * area2) return false;
    }
    const btScalar tolerance2 = ON_TRIANGLE_TOLERANCE * ON_TRIANGLE_TOLERANCE;
    const btScalar height = (p - corners[0]).dot(normal);
    if (height * height > tolerance2 * area2) return false;
    for (int e = 0; e < 3; ++e) {
        const btVector3 edge = corners[(e + 1) % 3] - corners[e];
        const btScalar inside = (p - corners[e]).dot(normal.cross(edge));  // scaled by |normal| |edge|
        if (inside < 0 && inside * inside > tolerance2 * area2 * edge.length2()) return false;
    }
    return true;
}

class TriangleFinder final : public btTriangleCallback {
public:
    TriangleFinder(const btVector3& point, const btVector3* facing) : _point(point), _facing(facing) {}
    void processTriangle(btVector3* triangle, int /*partId*/, int triangleIndex) override {
        if (found < 0 && OnTriangle(triangle, _point, _facing)) found = triangleIndex;
    }
    int found = -1;

private:
    btVector3 _point;
    const btVector3* _facing;
};
}  // namespace

bool MeshCollider::Corners(int triangle, btVector3* corners) const {
    if (!_surface || triangle < 0 || static_cast<size_t>(triangle) * 3 + 2 >= _surface->triangles.size())
        return false;
    const int* t = &_surface->triangles[static_cast<size_t>(triangle) * 3];
    for (int i = 0; i < 3; ++i) corners[i] = ToBullet(_surface->vertices[static_cast<size_t>(t[i])]);
    return true;
}

bool MeshCollider::Face(int triangle, btVector3& normal, btVector3& corner) const {
    btVector3 corners[3];
    if (!Corners(triangle, corners)) return false;
    normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
    btScalar length = normal.length();
    if (length < Mathf::EPSILON) return false;
    normal /= length;
    corner = corners[0];
    return true;
}

int MeshCollider::TriangleUnder(const btVector3& point, int likely, const btVector3* facing) const {
    if (!_surface) return -1;
    btVector3 corners[3];
    if (Corners(likely, corners) && OnTriangle(corners, point, facing)) return likely;
    TriangleFinder finder(point, facing);
    btVector3 reach(ON_TRIANGLE_TOLERANCE, ON_TRIANGLE_TOLERANCE, ON_TRIANGLE_TOLERANCE);
    _surface->shape->processAllTriangles(&finder, point - reach, point + reach);
    return finder.found;
}
