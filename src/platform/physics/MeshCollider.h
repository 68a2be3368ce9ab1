#pragma once
// A collider made from a Mesh: the convex hull of its vertices, or (not convex) its triangles as a static
// surface that bodies can rest on and fall through where it has openings. The shape is made from the mesh
// when the mesh is handed over and is updated at the next physics step; a mesh rewritten in place and
// handed over again with the same triangle indices is refitted cheaply, and bodies resting on parts that
// did not move are left undisturbed. A surface collider never becomes part of a body: on an object with a
// Rigidbody it still stands alone, following its transform. The triangles are solid from both sides.
#include <cstdint>
#include <memory>

#include "platform/physics/Collider.h"
#include "platform/render/Mesh.h"

class btVector3;

class MeshCollider final : public Copyable<MeshCollider, Collider> {
public:
    MeshCollider();
    // Copies the authored settings (the copy shares the mesh); the copy has no shape yet.
    MeshCollider(const MeshCollider& other);
    ~MeshCollider() override;

    const std::shared_ptr<Mesh>& SharedMesh() const { return _sharedMesh; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh);
    bool Convex() const { return _convex; }
    void SetConvex(bool convex);

private:
    friend class PhysicsWorld;
    struct Surface;

    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) override;
    bool CanJoinBody() const override { return _convex; }
    // Whether the shape was made from the mesh as it is now.
    bool ShapeIsCurrent() const;
    // Moves the surface to the mesh's current vertices; false when the mesh no longer fits the surface
    // (another triangle list or vertex count), so that a new shape is needed.
    bool Refit(Vector3 scale);
    // A triangle that a point (in the collider's space) lies on, trying the likely one first; only those
    // parallel to `facing` when it is given. -1 for none.
    int TriangleUnder(const btVector3& point, int likely, const btVector3* facing = nullptr) const;
    // A triangle's three corners, in the collider's space; false for a missing triangle.
    bool Corners(int triangle, btVector3* corners) const;
    // A triangle's unit normal and first corner, in the collider's space; false for a degenerate or
    // missing triangle.
    bool Face(int triangle, btVector3& normal, btVector3& corner) const;

    std::shared_ptr<Mesh> _sharedMesh;
    bool _convex = false;

    // Run-time state.
    std::unique_ptr<Surface> _surface;
    const Mesh* _builtMesh = nullptr;  // only ever the mesh held, so no other mesh can reuse its address
    std::uint64_t _builtVersion = 0;
    bool _refitPending = false;
};
