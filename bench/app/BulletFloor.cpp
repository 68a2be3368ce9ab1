/*
 * Rebuilds the collision scene of a running engine in a private Bullet world, then captures and
 * replays what happened to it. The constructor turns colliders into moving bodies, triangle
 * surfaces and other statics. Record appends each game frame to flat arrays without touching the
 * world; Reshape and then Step read them back through the frame's start indices. The order of
 * `_bodies` and `_surfaces` is the key that joins a recording to the world, so a recording belongs
 * to the floor that made it.
 */
#include "BulletFloor.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"

namespace {

// What a Bullet object's user index says it is, for the pair rules.
constexpr int STATIC_TAG = 1;
constexpr int BODY_TAG = 2;

constexpr float HULL_MARGIN = 0.01f;  // the game's convex hulls
// Share of a body's thinnest half extent given to the sphere swept for fast motion, which keeps
// that sphere inside the shape.
constexpr float CCD_SPHERE_SHARE = 0.8f;

btVector3 Bt(Vector3 v) {
    return {v.x, v.y, v.z};
}

// Scale is left out, since a Bullet transform is rigid; the shapes and surface vertices carry it
// instead.
btTransform Pose(const Transform& t) {
    const Quaternion q = t.Rotation();
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), Bt(t.Position()));
}

// Mirrored transforms have negative scales, while Bullet's shapes take positive extents.
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// The game's drag divides the velocity by (1 + drag × step) each step; Bullet's damping in those terms.
float Damping(float drag, float step) {
    // Bullet multiplies velocity by (1 - damping)^step, so this solves (1 - damping)^step = 1 / (1
    // + drag × step). With drag 1 and step 0.02 the damping is 1 - 1.02^-50, about 0.63, and one
    // step then divides the velocity by 1.02. The step must not be zero.
    return drag <= 0.0f ? 0.0f : 1.0f - std::pow(1.0f + drag * step, -1.0f / step);
}

// A collider's shape at its world scale, as the game sizes it; surfaces are made apart.
std::unique_ptr<btCollisionShape> ShapeOf(const Collider& collider) {
    // A null result means that no shape can be made here, as for a mesh that isn't convex, and the
    // constructor then passes over the collider.
    const Vector3 s = Abs(collider.transform().LossyScale());
    if (const auto* box = dynamic_cast<const BoxCollider*>(&collider))
        return std::make_unique<btBoxShape>(Bt(Abs(Vector3::Scale(box->Size(), s)) * 0.5f));
    // The largest axis decides, as a sphere can't be stretched: radius 0.5 at scale (1, 2, 1)
    // gives 1.
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider))
        return std::make_unique<btSphereShape>(std::fabs(sphere->Radius()) * std::max({s.x, s.y, s.z}));
    if (const auto* cylinder = dynamic_cast<const CylinderCollider*>(&collider)) {
        // The cylinder stands along Y, so only X and Z widen it, and Y scales its height, which
        // Bullet takes as a half.
        const float radius = std::fabs(cylinder->Radius()) * std::max(s.x, s.z);
        return std::make_unique<btCylinderShape>(
            btVector3(radius, std::fabs(cylinder->Height()) * s.y * 0.5f, radius));
    }
    const auto* mesh = dynamic_cast<const MeshCollider*>(&collider);
    if (mesh == nullptr || !mesh->Convex() || mesh->SharedMesh() == nullptr) return nullptr;
    auto hull = std::make_unique<btConvexHullShape>();
    // `false` puts off the bounds update for each point; the single recalcLocalAabb below does it
    // for all of them.
    for (Vector3 v : mesh->SharedMesh()->Vertices()) hull->addPoint(Bt(Vector3::Scale(v, s)), false);
    hull->recalcLocalAabb();
    hull->setMargin(HULL_MARGIN);
    return hull;
}

}  // namespace

// The game's rules for which pairs are worth a narrow-phase test: the layers must collide; a trigger meets
// anything that has a body; solid objects meet when one of them is dynamic.
class BulletFloor::PairRules final : public btOverlapFilterCallback {
public:
    // Bullet asks this when two bounding boxes begin to overlap and keeps the pair if accepted. A
    // later change of kind or layer is therefore seen only if the body leaves the world and
    // returns, which is what Apply does.
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
            (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0)
            return false;
        const auto* first = static_cast<const btCollisionObject*>(a->m_clientObject);
        const auto* second = static_cast<const btCollisionObject*>(b->m_clientObject);
        const bool bodies = first->getUserIndex() == BODY_TAG || second->getUserIndex() == BODY_TAG;
        // With a trigger in the pair, one side must carry BODY_TAG, so a trigger never pairs with
        // plain scenery.
        if (!first->hasContactResponse() || !second->hasContactResponse()) return bodies;
        return !first->isStaticOrKinematicObject() || !second->isStaticOrKinematicObject();
    }
};

// The rigid body points at `shape` without owning it; being declared later, it is destroyed first.
struct BulletFloor::Body {
    Ref<Rigidbody> source;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> rigid;
    float mass = 1;
    // Half the shortest side of the shape's bounding box, from which Apply sets continuous
    // collision.
    float sweepRadius = 0;
    BodyState state;
    bool inWorld = false;
};

// Bullet reads `vertices` and `triangles` in place through `arrays`, so neither vector may be
// resized once the shape exists. Changes overwrite the elements, as Refit does.
struct BulletFloor::Surface {
    const Mesh* source = nullptr;
    // The mesh version last recorded; Record compares it to find rewritten surfaces.
    std::uint64_t version = 0;
    std::vector<btVector3> vertices;
    std::vector<int> triangles;
    btTriangleIndexVertexArray arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

BulletFloor::BulletFloor(const Engine& engine, const Transform& hole, float step, float absorbForce,
                         float sqrHoleRadius)
    : _step(step),
      _absorbForce(absorbForce),
      _sqrHoleRadius(sqrHoleRadius),
      _rules(std::make_unique<PairRules>()) {
    // The pair cache keeps a plain pointer; `_rules` is declared before `_broadphase` and so
    // outlives it.
    _broadphase.getOverlappingPairCache()->setOverlapFilterCallback(_rules.get());
    _world.setGravity(Bt(Physics::Gravity()));
    // A layer becomes one bit of the group, and the mask holds the layers it collides with: layer
    // 3 has group 8.
    auto filter = [](const GameObject& object) {
        const int layer = object.Layer();
        int mask = 0;
        for (int other = 0; other < 32; ++other)
            if (Physics::LayerCollision(layer, other)) mask |= 1 << other;
        return std::pair{1 << layer, mask};
    };
    auto addStatic = [&](std::unique_ptr<btCollisionObject> object, const Collider& collider) {
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (collider.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        object->setCollisionFlags(flags);
        object->setUserIndex(STATIC_TAG);
        object->forceActivationState(DISABLE_DEACTIVATION);
        const auto [group, mask] = filter(collider.gameObject());
        _world.addCollisionObject(object.get(), group, mask);
        _statics.push_back(std::move(object));
    };

    for (const Collider* collider : engine.FindObjectsOfType<Collider>()) {
        const Vector3 scale = collider->transform().LossyScale();
        const btTransform centre(btQuaternion::getIdentity(), Bt(Vector3::Scale(collider->Center(), scale)));
        // A trigger attached to a rigidbody doesn't become a body; it goes on to the static paths
        // below.
        if (Rigidbody* source = collider->attachedRigidbody(); source != nullptr && !collider->IsTrigger()) {
            auto body = std::make_unique<Body>();
            body->source = source;
            body->shape = ShapeOf(*collider);
            if (body->shape == nullptr) continue;
            body->mass = source->Mass();
            btVector3 min, max;
            body->shape->getAabb(btTransform::getIdentity(), min, max);
            const btVector3 half = (max - min) * 0.5f;
            // Half extents of (0.5, 0.2, 0.4) give a sweep radius of 0.2.
            body->sweepRadius = half[half.minAxis()];
            // Mass 0 is a placeholder: Apply sets the real mass and inertia once it knows whether
            // the body is dynamic.
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, body->shape.get());
            body->rigid = std::make_unique<btRigidBody>(info);
            body->rigid->setUserIndex(BODY_TAG);
            body->rigid->setWorldTransform(Pose(source->transform()) * centre);
            body->rigid->setDamping(Damping(source->Drag(), step), Damping(source->AngularDrag(), step));
            Apply(*body, {source->gameObject().ActiveInHierarchy(), source->IsKinematic(), false,
                          source->gameObject().Layer()});
            // Velocities come after Apply, which resets them to zero.
            body->rigid->setLinearVelocity(Bt(source->Velocity()));
            body->rigid->setAngularVelocity(Bt(source->AngularVelocity()));
            _bodies.push_back(std::move(body));
            continue;
        }
        const auto* mesh = dynamic_cast<const MeshCollider*>(collider);
        if (mesh != nullptr && !mesh->Convex()) {
            if (mesh->SharedMesh() == nullptr || mesh->SharedMesh()->Triangles().empty()) continue;
            const Mesh& source = *mesh->SharedMesh();
            auto surface = std::make_unique<Surface>();
            surface->source = &source;
            surface->version = source.Version();
            for (Vector3 v : source.Vertices()) surface->vertices.push_back(Bt(Vector3::Scale(v, scale)));
            surface->triangles.assign(source.Triangles().begin(), source.Triangles().end());
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(surface->triangles.size() / 3);
            // These pointers go straight into the vectors, which must be complete by now. The
            // shape's constructor reads them to build its tree.
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(surface->triangles.data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_indexType = PHY_INTEGER;
            part.m_numVertices = static_cast<int>(surface->vertices.size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(surface->vertices.data());
            // btVector3 carries a fourth, padding component, so the stride is its full size, not
            // three floats.
            part.m_vertexStride = sizeof(btVector3);
            part.m_vertexType = PHY_FLOAT;
            surface->arrays.addIndexedMesh(part, PHY_INTEGER);
            surface->shape = std::make_unique<btBvhTriangleMeshShape>(&surface->arrays, true);
            auto object = std::make_unique<btCollisionObject>();
            object->setCollisionShape(surface->shape.get());
            object->setWorldTransform(Pose(collider->transform()));
            addStatic(std::move(object), *collider);
            _surfaces.push_back(std::move(surface));
            continue;
        }
        std::unique_ptr<btCollisionShape> shape = ShapeOf(*collider);
        if (shape == nullptr) continue;
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(Pose(collider->transform()) * centre);
        // The hole's collider is remembered so that Step can move it. `_statics` owns the object,
        // and the offset keeps the collider's scaled centre apart from the recorded position.
        if (&collider->transform() == &hole) {
            _hole = object.get();
            _holeOffset = centre.getOrigin();
        }
        addStatic(std::move(object), *collider);
        _shapes.push_back(std::move(shape));
    }
}

BulletFloor::~BulletFloor() {
    // Everything leaves the world first, because `_bodies`, `_statics` and the shapes are
    // destroyed before `_world`, which would otherwise hold dangling pointers.
    for (auto& body : _bodies)
        if (body->inWorld) _world.removeRigidBody(body->rigid.get());
    for (auto& object : _statics) _world.removeCollisionObject(object.get());
}

// A body whose kind, layer or presence changed goes out of the world and back in, as Bullet needs.
void BulletFloor::Apply(Body& body, const BodyState& state) {
    btRigidBody& rigid = *body.rigid;
    if (body.inWorld) _world.removeRigidBody(&rigid);
    body.inWorld = false;
    // Stored even when the body is inactive, so that Step doesn't see a difference again on the
    // next frame.
    body.state = state;
    if (!state.active) return;
    const bool dynamic = !state.kinematic;
    // The old kind's bits are cleared first; otherwise a body turned dynamic would still count as
    // kinematic.
    int flags = rigid.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (!dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rigid.setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (dynamic) body.shape->calculateLocalInertia(body.mass, inertia);
    // Mass must be set before the body is added below, as Bullet gives world gravity only to
    // bodies that are dynamic at that moment.
    rigid.setMassProps(dynamic ? body.mass : 0.0f, inertia);
    rigid.updateInertiaTensor();
    rigid.setLinearVelocity({0, 0, 0});
    rigid.setAngularVelocity({0, 0, 0});
    // Bullet sweeps a body only when it moves farther than the threshold in one step, and 0 turns
    // this off. A sweep radius of 0.2 means that motion beyond 0.2 is swept with a sphere of
    // radius 0.16.
    rigid.setCcdMotionThreshold(dynamic ? body.sweepRadius : 0);
    rigid.setCcdSweptSphereRadius(dynamic ? body.sweepRadius * CCD_SPHERE_SHARE : 0);
    int mask = 0;
    for (int other = 0; other < 32; ++other)
        if (Physics::LayerCollision(state.layer, other)) mask |= 1 << other;
    _world.addRigidBody(&rigid, 1 << state.layer, mask);
    // Bodies never fall asleep, so resting ones are simulated in every step too.
    rigid.forceActivationState(DISABLE_DEACTIVATION);
    body.inWorld = true;
}

void BulletFloor::Record(Recording& recording, int steps, Vector3 hole,
                         const std::vector<Ref<Rigidbody>>& pulled) {
    Frame frame;
    frame.steps = steps;
    frame.hole = Bt(hole);
    // Every frame adds one state per floor body, in `_bodies` order: with 40 bodies the third
    // frame starts at 80, and body 5 is at 85.
    frame.firstBody = recording.bodies.size();
    for (const auto& body : _bodies) {
        const Rigidbody* source = body->source.Get();
        BodyState state;
        // A body whose source is gone still takes its slot, with the default inactive state, which
        // makes Step remove it from the world.
        if (source != nullptr) {
            state = {source->gameObject().ActiveInHierarchy(), source->IsKinematic(),
                     std::ranges::find(pulled, body->source) != pulled.end(), source->gameObject().Layer()};
        }
        recording.bodies.push_back(state);
    }
    frame.firstSurface = recording.surfaces.size();
    for (size_t i = 0; i < _surfaces.size(); ++i) {
        Surface& surface = *_surfaces[i];
        if (surface.source->Version() == surface.version) continue;
        // The version moves on here, while the floor's own vertices stay as they were until
        // Reshape plays the frame.
        surface.version = surface.source->Version();
        // The start index is taken before the vertices are appended: after a change of 300
        // vertices, the next one starts at 300.
        recording.surfaces.push_back({i, recording.vertices.size()});
        for (Vector3 v : surface.source->Vertices()) recording.vertices.push_back(Bt(v));
    }
    frame.surfaceCount = recording.surfaces.size() - frame.firstSurface;
    recording.frames.push_back(frame);
}

// Bullet's own refit of the quantized tree, within the bounds of the vertices as they are now.
void BulletFloor::Refit(Surface& surface, const btVector3* vertices) {
    // The caller must supply as many vertices as the surface was built with, and at least one.
    btVector3 min = vertices[0], max = vertices[0];
    for (size_t i = 0; i < surface.vertices.size(); ++i) {
        surface.vertices[i] = vertices[i];
        min.setMin(vertices[i]);
        max.setMax(vertices[i]);
    }
    // The refit reads the vertices through `arrays`, so it has to follow the copy. It updates the
    // tree's bounds and keeps its triangles and structure.
    surface.shape->refitTree(min, max);
}

// Call this before Step for the same frame, so that bodies meet the new surface. A frame without
// changes does nothing.
void BulletFloor::Reshape(const Recording& recording, const Frame& frame) {
    for (size_t i = 0; i < frame.surfaceCount; ++i) {
        const SurfaceChange& change = recording.surfaces[frame.firstSurface + i];
        Refit(*_surfaces[change.surface], &recording.vertices[change.firstVertex]);
    }
}

void BulletFloor::Step(const Recording& recording, const Frame& frame) {
    for (size_t i = 0; i < _bodies.size(); ++i) {
        const BodyState& state = recording.bodies[frame.firstBody + i];
        // Unchanged bodies stay in the world and keep their velocity and contacts.
        if (!(state == _bodies[i]->state)) Apply(*_bodies[i], state);
    }
    // The hole is placed once per frame and stays there for all of the frame's steps; a frame with
    // no steps still moves it.
    if (_hole != nullptr) _hole->getWorldTransform().setOrigin(frame.hole + _holeOffset);
    for (int step = 0; step < frame.steps; ++step) {
        for (auto& body : _bodies) {
            if (!body->state.pulled || !body->inWorld) continue;
            // With a squared radius of 4 and a pull of 100, a body 1 away (1 < 4) gets (0, -500,
            // 0), and one 3 away (9) gets 50 toward the centre, both before the multiplication by
            // the step. Bullet clears forces after each simulation call, so they are applied anew
            // in every step.
            const btVector3 toCentre = frame.hole - body->rigid->getWorldTransform().getOrigin();
            // As the hole pulls: down inside its radius, toward its centre outside.
            const btVector3 force = toCentre.length2() < _sqrHoleRadius
                                        ? btVector3(0, -_absorbForce * 5.0f, 0)
                                        : toCentre.normalized() * _absorbForce * 0.5f;
            body->rigid->applyCentralForce(force * _step);
        }
        // Zero substeps turns off Bullet's own time accumulator, so that each call simulates
        // exactly one step of `_step`.
        _world.stepSimulation(_step, 0, _step);
    }
}
