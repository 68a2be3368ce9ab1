#pragma once
// A collider made from a Mesh: the convex hull of its vertices, or (not convex) its triangles as a static
// surface that bodies can rest on and fall through where it has openings. The shape is made from the mesh
// when the mesh is handed over and is updated at the next physics step; a mesh rewritten in place and
// handed over again with the same triangle indices is refitted cheaply, and bodies resting on parts that
// did not move are left undisturbed. A surface collider never becomes part of a body: on an object with a
// Rigidbody it still stands alone, following its transform. The triangles are solid from both sides.
#include <memory>

#include "platform/physics/Collider.h"
#include "platform/render/Mesh.h"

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
    std::shared_ptr<Mesh> _sharedMesh;
    bool _convex = false;
};
