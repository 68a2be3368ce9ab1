#pragma once
// What the physics world keeps about each component taking part: Bullet's objects and the bookkeeping
// around them. For the physics sources only; the components' headers know these records by name alone.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/physics/BulletMath.h"
#include "platform/render/Mesh.h"

class Collider;
class Mesh;
class MeshCollider;
class PhysicsWorld;
class Rigidbody;
struct ColliderRecord;

struct RigidbodyRecord {
    explicit RigidbodyRecord(Rigidbody& body) : owner(body) {}

    Rigidbody& owner;
    PhysicsWorld* world = nullptr;  // while it takes part
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderRecord*> colliders;  // in the order of the shape's children
    bool inSimulation = false;
    bool dirty = true;  // to be put (back) into the simulation at the next step
    int objectLayer = 0;
    float dampingStep = 0;  // the step length the damping was converted for
    Vector3 pendingForce;
    Vector3 pendingVelocityChange;
    // The pose last handed to or taken from Bullet: a transform elsewhere was moved by the game.
    Vector3 writtenPosition;
    Quaternion writtenRotation;
    std::uint64_t writtenVersion = 0;  // the transform's world version when it last held the written pose
};

// Bullet's quantized triangle tree, refitted from the vertices and bounds the surface already has: Bullet's
// own refit reads every triangle back through the mesh interface and then walks the whole mesh six more
// times for the local bounds. The nodes come out exactly as Bullet's refit makes them.
class SurfaceShape final : public btBvhTriangleMeshShape {
public:
    explicit SurfaceShape(btStridingMeshInterface* triangles) : btBvhTriangleMeshShape(triangles, true) {}
    // The tree quantized within `tree` (the bounds of all the vertices), its nodes moved to `vertices` as
    // they are now.
    void Refit(const Bounds& tree, std::span<const Vector3> vertices, std::span<const int> triangles);
};

// A surface collider's triangles as Bullet reads them; Bullet copies nothing, so they live as long as the
// shape.
struct MeshSurface {
    std::vector<Vector3> vertices;  // scaled into the collider's space
    std::vector<int> triangles;
    btTriangleIndexVertexArray arrays;
    SurfaceShape* shape = nullptr;  // owned by the collider's record

    // Moves the surface to the mesh's current vertices; false when the mesh no longer fits the surface
    // (another triangle list or vertex count), so that a new shape is needed.
    bool Refit(const Mesh& mesh, Vector3 scale);
    // A triangle that a point (in the collider's space) lies on, trying the likely one first; only those
    // parallel to `facing` when it is given. -1 for none.
    int TriangleUnder(const btVector3& point, int likely, const btVector3* facing = nullptr) const;
    // A triangle's three corners, in the collider's space; false for a missing triangle.
    bool Corners(int triangle, btVector3* corners) const;
    // A triangle's unit normal and first corner, in the collider's space; false for a degenerate or
    // missing triangle.
    bool Face(int triangle, btVector3& normal, btVector3& corner) const;
};

struct ColliderRecord {
    enum class Placement { None, InBody, Alone };

    explicit ColliderRecord(Collider& collider) : owner(collider) {}

    Collider& owner;
    PhysicsWorld* world = nullptr;  // while it takes part
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // when placed alone
    Placement placement = Placement::None;
    RigidbodyRecord* body = nullptr;  // the simulated body this collider belongs to, if any
    bool shapeDirty = true;
    Vector3 shapeScale;
    std::uint64_t scaleVersion = 0;  // the transform's world version when its scale was last the shape's
    int objectLayer = 0;
    Vector3 placedPosition;
    Quaternion placedRotation;
    std::uint64_t placedVersion = 0;  // the same for the placed pose

    // Surface colliders only.
    std::unique_ptr<MeshSurface> surface;
    const Mesh* builtMesh = nullptr;  // only ever the mesh held, so no other mesh can reuse its address
    std::uint64_t builtVersion = 0;
    bool refitPending = false;
};

// The collider's shape for this world scale, centred on its origin; null when there is nothing to collide
// with. A surface collider's triangles go to the record's surface.
std::unique_ptr<btCollisionShape> CreateShape(ColliderRecord& record, Vector3 scale);
// Gives the collider's shape a new world scale in place, as CreateShape would have made it; false for shapes
// that need making anew (all but boxes).
bool ResizeShape(ColliderRecord& record, Vector3 scale);
// The same for a mesh collider: its convex hull, or its triangles as a surface.
std::unique_ptr<btCollisionShape> CreateMeshShape(const MeshCollider& collider, ColliderRecord& record,
                                                  Vector3 scale);
// Whether the collider's shape can be part of a moving body (a surface cannot).
bool CanJoinBody(const Collider& collider);
// Whether Bullet takes its memory from our pool (BulletMemory.cpp), which it does from before main; asking
// keeps the pool linked into every program that simulates.
bool BulletMemoryInstalled();
// Reworks the contacts of a body resting on a surface collider (SurfaceContacts.cpp).
void SettleOnSurface(btPersistentManifold& manifold);
// Whether a mesh collider's shape was made from its mesh as it is now; false for other colliders.
bool ShapeIsCurrent(const ColliderRecord& record);
