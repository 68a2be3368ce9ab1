// The physics world over Bullet, in sections:
//   Helpers          poses, damping, the pair filter and the dispatcher that reworks surface contacts
//   Set-up           the state, gravity, layers and the step itself (State::Step)
//   Registration     bodies and colliders joining and leaving the world
//   Before the step  layer and shape changes, refits, colliders placed, bodies prepared
//   After the step   poses written back; trigger overlaps compared and their calls delivered
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/FrameTimer.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/Rigidbody.h"

// Helpers -------------------------------------------------------------------------------------------------

namespace {
FrameTimer g_physicsStep("physics step");
FrameTimer g_bulletStep("bullet step");
FrameTimer g_colliderRefit("collider refit");
FrameTimer g_triggers("triggers");

// What a Bullet object's user pointer points to, kept in its user index.
constexpr int COLLIDER_TAG = 1;
constexpr int BODY_TAG = 2;

// A body moving further than its smallest half extent in one step is swept, so that small fast bodies
// cannot pass through the ground, which has no thickness; the swept sphere stays inside the body.
constexpr float CCD_SPHERE_SHARE = 0.8f;

btTransform WorldPose(const Transform& t) {
    return ToBullet(t.Position(), t.Rotation());
}

// The collider's shape centre in the world.
btTransform ColliderPose(const Transform& t, Vector3 center, Vector3 scale) {
    return WorldPose(t) * btTransform(btQuaternion::getIdentity(), ToBullet(Vector3::Scale(center, scale)));
}

bool IsIdentity(const btTransform& t) {
    return t.getOrigin().length2() < Mathf::EPSILON * Mathf::EPSILON &&
           std::fabs(t.getRotation().getW()) > 1.0f - Mathf::EPSILON;
}

// Bullet loses (1 - damping)^dt of the velocity per step; this makes that 1 / (1 + drag × dt).
float ToDamping(float drag, float step) {
    return drag <= 0.0f ? 0.0f : 1.0f - std::pow(1.0f + drag * step, -1.0f / step);
}

using Placement = ColliderRecord::Placement;

// What the pair rules need to know about one simulated object.
struct Participant {
    const RigidbodyRecord* body = nullptr;
    bool dynamic = false;
    bool trigger = false;
};

Participant Describe(const btCollisionObject& object) {
    if (object.getUserIndex() == BODY_TAG)
        return {static_cast<const RigidbodyRecord*>(object.getUserPointer()),
                !object.isStaticOrKinematicObject(), false};
    const auto* collider = static_cast<const ColliderRecord*>(object.getUserPointer());
    return {collider->body, false, !object.hasContactResponse()};
}

ColliderRecord* ColliderAt(const btCollisionObject& object, int childIndex) {
    if (object.getUserIndex() == COLLIDER_TAG) return static_cast<ColliderRecord*>(object.getUserPointer());
    const auto& colliders = static_cast<RigidbodyRecord*>(object.getUserPointer())->colliders;
    // A body of one collider uses its shape directly, and Bullet then reports no child.
    if (colliders.size() == 1) return colliders[0];
    return childIndex >= 0 && static_cast<size_t>(childIndex) < colliders.size()
               ? colliders[static_cast<size_t>(childIndex)]
               : nullptr;
}

// Decides which pairs of simulated objects are worth a narrow-phase test: the layers must collide; a body
// never meets its own colliders; a trigger meets anything when one side has a body; solid colliders meet
// when one side is dynamic.
class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
            (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0)
            return false;
        Participant first = Describe(*static_cast<const btCollisionObject*>(a->m_clientObject));
        Participant second = Describe(*static_cast<const btCollisionObject*>(b->m_clientObject));
        if (first.body != nullptr && first.body == second.body) return false;
        if (first.trigger || second.trigger) return first.body != nullptr || second.body != nullptr;
        return first.dynamic || second.dynamic;
    }
};

// Bullet's dispatcher, followed by the rework of contacts against surface colliders.
class Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;

    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
        for (int i = 0; i < getNumManifolds(); ++i) SettleOnSurface(*getManifoldByIndexInternal(i));
    }
};

struct TriggerPair {
    int firstId, secondId;  // instance ids, first < second
    ColliderRecord* first;
    ColliderRecord* second;
    bool operator==(const TriggerPair& o) const { return firstId == o.firstId && secondId == o.secondId; }
    bool operator<(const TriggerPair& o) const {
        return firstId != o.firstId ? firstId < o.firstId : secondId < o.secondId;
    }
};

struct TriggerSide {
    Ref<Collider> collider;
    const ColliderRecord* record;  // valid while the collider lives
};

struct TriggerEvent {
    TriggerSide first;
    TriggerSide second;
    bool enter;
};
}  // namespace

// Set-up --------------------------------------------------------------------------------------------------

struct PhysicsWorld::State {
    explicit State(PhysicsWorld& owner);
    ~State();

    void Step(float fixedDelta);
    void Unregister(RigidbodyRecord& body);
    void Unregister(ColliderRecord& collider);

    // Before the step.
    void DetectChanges();
    void Refilter(btCollisionObject& object, const GameObject& owner);
    bool Resize(ColliderRecord& collider, Vector3 scale);
    void ApplyRefits();
    void PlaceColliders();
    RigidbodyRecord* BodyRecordOf(const Rigidbody* body, RigidbodyRecord* known) const;
    void Detach(ColliderRecord& collider);
    void BuildShape(ColliderRecord& collider);
    void AddToSimulation(RigidbodyRecord& body);
    void RemoveFromSimulation(RigidbodyRecord& body);
    void AddToSimulation(ColliderRecord& collider);
    void PrepareBodies(float step);
    void MoveStaticColliders();
    void DropStaleContacts(ColliderRecord& collider);
    // After the step.
    void WriteBackBodies();
    void CompareTriggerOverlaps();
    void DeliverTriggerEvents();

    int LayerOf(const GameObject& object) const;
    bool StillHere(const TriggerSide& side) const { return side.collider && side.record->world == &self; }

    PhysicsWorld& self;
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    PhysicsLayers layers;
    std::uint64_t layersRevision = 0;

    PairFilter filter;
    btDefaultCollisionConfiguration configuration;
    Dispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};

    std::vector<RigidbodyRecord*> bodies;    // registration order
    std::vector<ColliderRecord*> colliders;  // registration order
    std::vector<ColliderRecord*> refits;     // handed a mesh since the last step
    bool topologyDirty = false;

    std::vector<TriggerPair> overlaps;   // sorted
    std::vector<TriggerPair> stepPairs;  // sorted, this step
    std::vector<TriggerEvent> events;
};

PhysicsWorld::State::State(PhysicsWorld& owner) : self(owner), layersRevision(layers.Revision()) {
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    world.setGravity(ToBullet(gravity));
    // Room for a busy moment of play, so that the first crowd in a trigger does not allocate mid-level.
    constexpr size_t TRIGGER_PAIRS = 256;
    overlaps.reserve(TRIGGER_PAIRS);
    stepPairs.reserve(TRIGGER_PAIRS);
    events.reserve(TRIGGER_PAIRS);
}

PhysicsWorld::State::~State() {
    // The engine destroys every object before its systems; anything still here is only let go.
    for (ColliderRecord* collider : colliders) Detach(*collider);
    for (RigidbodyRecord* body : bodies) RemoveFromSimulation(*body);
    for (ColliderRecord* collider : colliders) collider->world = nullptr;
    for (RigidbodyRecord* body : bodies) body->world = nullptr;
}

PhysicsWorld::PhysicsWorld() : _state(std::make_unique<State>(*this)) {
    if (!BulletMemoryInstalled()) Debug::LogWarning("Physics: Bullet allocates from the C heap");
}

PhysicsWorld::~PhysicsWorld() = default;

Vector3 PhysicsWorld::Gravity() const {
    return _state->gravity;
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    _state->gravity = gravity;
    _state->world.setGravity(ToBullet(gravity));
}

PhysicsLayers& PhysicsWorld::Layers() {
    return _state->layers;
}

void PhysicsWorld::Run() {
    SimulatePhysicsStep(float(Engine::Current().Clock().fixedDeltaTime));
}

void PhysicsWorld::SimulatePhysicsStep(float fixedDelta) {
    if (!(fixedDelta > 0.0f)) return;
    TimedScope timed(g_physicsStep);
    _state->Step(fixedDelta);
}

void PhysicsWorld::State::Step(float fixedDelta) {
    DetectChanges();
    {
        TimedScope timed(g_colliderRefit);
        ApplyRefits();
    }
    PlaceColliders();
    PrepareBodies(fixedDelta);
    MoveStaticColliders();
    {
        TimedScope timed(g_bulletStep);
        // Without substeps Bullet runs exactly one step of this length.
        world.stepSimulation(fixedDelta, 0, fixedDelta);
    }
    WriteBackBodies();
    TimedScope timed(g_triggers);
    CompareTriggerOverlaps();
    DeliverTriggerEvents();
}

// Registration --------------------------------------------------------------------------------------------

void PhysicsWorld::Register(RigidbodyRecord& body) {
    if (body.world != nullptr) return;
    body.world = this;
    body.dirty = true;
    body.objectLayer = body.owner.gameObject().Layer();
    _state->bodies.push_back(&body);
    _state->topologyDirty = true;
}

void PhysicsWorld::Unregister(RigidbodyRecord& body) {
    _state->Unregister(body);
}

void PhysicsWorld::State::Unregister(RigidbodyRecord& body) {
    RemoveFromSimulation(body);
    // Its colliders stand alone from the next step on, unless they leave too.
    for (ColliderRecord* collider : colliders)
        if (collider->body == &body) Detach(*collider);
    std::erase(bodies, &body);
    body.world = nullptr;
    body.pendingForce = {};
    body.pendingVelocityChange = {};
    topologyDirty = true;
}

void PhysicsWorld::Register(ColliderRecord& collider) {
    if (collider.world != nullptr) return;
    collider.world = this;
    collider.objectLayer = collider.owner.gameObject().Layer();
    _state->colliders.push_back(&collider);
    _state->topologyDirty = true;
}

void PhysicsWorld::Unregister(ColliderRecord& collider) {
    _state->Unregister(collider);
}

void PhysicsWorld::State::Unregister(ColliderRecord& collider) {
    Detach(collider);
    std::erase(colliders, &collider);
    std::erase_if(refits, [&](ColliderRecord* m) {
        if (m != &collider) return false;
        m->refitPending = false;
        return true;
    });
    // Leaving the simulation ends its overlaps without leave calls.
    std::erase_if(overlaps,
                  [&](const TriggerPair& p) { return p.first == &collider || p.second == &collider; });
    collider.world = nullptr;
}

void PhysicsWorld::RequestRefit(ColliderRecord& collider) {
    if (collider.refitPending) return;
    collider.refitPending = true;
    _state->refits.push_back(&collider);
}

// Before the step ----------------------------------------------------------------------------------------

int PhysicsWorld::State::LayerOf(const GameObject& object) const {
    int layer = object.Layer();
    if (PhysicsLayers::IsValid(layer)) return layer;
    Debug::LogWarning("Physics: '" + object.Name() + "' is in layer " + std::to_string(layer) +
                      ", which does not exist; it collides as \"Default\"");
    return PhysicsLayers::DEFAULT;
}

void PhysicsWorld::State::DetectChanges() {
    bool matrixChanged = layers.Revision() != layersRevision;
    layersRevision = layers.Revision();
    for (RigidbodyRecord* body : bodies) {
        int layer = body->owner.gameObject().Layer();
        if (!matrixChanged && layer == body->objectLayer) continue;
        body->objectLayer = layer;
        if (body->inSimulation && !body->dirty) {
            Refilter(*body->body, body->owner.gameObject());
        } else {
            RemoveFromSimulation(*body);
        }
    }
    for (ColliderRecord* collider : colliders) {
        const Transform& transform = collider->owner.transform();
        // Nothing along the chain changed since the scale was last the shape's: it still is.
        if (const std::uint64_t version = transform.WorldVersion();
            !collider->shapeDirty && version != collider->scaleVersion) {
            const Vector3 scale = transform.LossyScale();
            if (scale == collider->shapeScale || Resize(*collider, scale)) {
                collider->scaleVersion = version;
            } else {
                collider->shapeDirty = true;
            }
        }
        if (collider->shapeDirty) topologyDirty = true;
        int layer = collider->owner.gameObject().Layer();
        if (!matrixChanged && layer == collider->objectLayer) continue;
        collider->objectLayer = layer;
        if (collider->placement == Placement::Alone)
            Refilter(*collider->object, collider->owner.gameObject());
    }
}

// Gives an object in the world the filter of its layer without taking it out, which would allocate: its
// pairs end, as they would on leaving, and those the new filter lets through are found again at once.
void PhysicsWorld::State::Refilter(btCollisionObject& object, const GameObject& owner) {
    const int layer = LayerOf(owner);
    btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    proxy->m_collisionFilterGroup = static_cast<int>(1u << layer);
    proxy->m_collisionFilterMask = static_cast<int>(layers.Mask(layer));
    broadphase.getOverlappingPairCache()->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
    broadphase.setAabbForceUpdate(proxy, proxy->m_aabbMin, proxy->m_aabbMax, &dispatcher);
}

// A collider standing alone whose shape can take a new scale in place takes it; false when it needs a new
// shape.
bool PhysicsWorld::State::Resize(ColliderRecord& collider, Vector3 scale) {
    if (collider.placement != Placement::Alone || !ResizeShape(collider, scale)) return false;
    collider.shapeScale = scale;
    const Transform& transform = collider.owner.transform();
    collider.object->setWorldTransform(ColliderPose(transform, collider.owner.Center(), scale));
    collider.placedPosition = transform.Position();
    collider.placedRotation = transform.Rotation();
    return true;
}

void PhysicsWorld::State::ApplyRefits() {
    for (ColliderRecord* collider : refits) {
        collider->refitPending = false;
        if (collider->shapeDirty || ShapeIsCurrent(*collider)) continue;
        const Mesh& mesh = *static_cast<const MeshCollider&>(collider->owner).SharedMesh();
        if (collider->placement == Placement::Alone && collider->surface != nullptr &&
            collider->surface->Refit(mesh, collider->shapeScale)) {
            collider->builtMesh = &mesh;
            collider->builtVersion = mesh.Version();
            DropStaleContacts(*collider);
        } else {
            collider->shapeDirty = true;
            topologyDirty = true;
        }
    }
    refits.clear();
}

// Cached contacts against a surface that has moved away would keep holding bodies up over a new opening.
// Contacts whose point still lies on the surface are kept (moved to the triangle now under them), so that
// bodies resting there are not disturbed.
void PhysicsWorld::State::DropStaleContacts(ColliderRecord& collider) {
    const btCollisionObject* object = collider.object.get();
    const MeshSurface& surface = *collider.surface;
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        bool meshFirst = manifold->getBody0() == object;
        if (!meshFirst && manifold->getBody1() != object) continue;
        for (int p = manifold->getNumContacts() - 1; p >= 0; --p) {
            btManifoldPoint& point = manifold->getContactPoint(p);
            int& triangle = meshFirst ? point.m_index0 : point.m_index1;
            triangle = surface.TriangleUnder(meshFirst ? point.m_localPointA : point.m_localPointB, triangle);
            if (triangle < 0) manifold->removeContactPoint(p);
        }
    }
}

// The record of a body that takes part in this world, trying the one already known first.
RigidbodyRecord* PhysicsWorld::State::BodyRecordOf(const Rigidbody* body, RigidbodyRecord* known) const {
    if (body == nullptr) return nullptr;
    if (known != nullptr && &known->owner == body) return known;
    for (RigidbodyRecord* candidate : bodies)
        if (&candidate->owner == body) return candidate;
    return nullptr;
}

void PhysicsWorld::State::PlaceColliders() {
    if (!topologyDirty) return;
    topologyDirty = false;
    for (ColliderRecord* collider : colliders) {
        RigidbodyRecord* body = BodyRecordOf(collider->owner.attachedRigidbody(), collider->body);
        auto wanted = body != nullptr && !collider->owner.IsTrigger() && CanJoinBody(collider->owner)
                          ? Placement::InBody
                          : Placement::Alone;
        if (!collider->shapeDirty && collider->placement == wanted && collider->body == body) continue;
        Detach(*collider);
        if (collider->shapeDirty) BuildShape(*collider);
        if (!collider->shape) continue;
        collider->body = body;
        if (wanted == Placement::InBody) {
            RemoveFromSimulation(*body);
            body->colliders.push_back(collider);
            collider->placement = Placement::InBody;
        } else {
            AddToSimulation(*collider);
        }
    }
}

void PhysicsWorld::State::BuildShape(ColliderRecord& collider) {
    collider.shape.reset();
    collider.shapeScale = collider.owner.transform().LossyScale();
    collider.shape = CreateShape(collider, collider.shapeScale);
    collider.shapeDirty = false;
}

void PhysicsWorld::State::Detach(ColliderRecord& collider) {
    if (collider.placement == Placement::Alone) {
        world.removeCollisionObject(collider.object.get());
        collider.object.reset();
    } else if (collider.placement == Placement::InBody) {
        RigidbodyRecord& body = *collider.body;
        RemoveFromSimulation(body);
        std::erase(body.colliders, &collider);
    }
    collider.placement = Placement::None;
    collider.body = nullptr;
}

void PhysicsWorld::State::AddToSimulation(ColliderRecord& collider) {
    const Collider& owner = collider.owner;
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(collider.shape.get());
    object->setUserPointer(&collider);
    object->setUserIndex(COLLIDER_TAG);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (owner.IsTrigger()) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    object->setWorldTransform(ColliderPose(owner.transform(), owner.Center(), collider.shapeScale));
    object->forceActivationState(DISABLE_DEACTIVATION);
    collider.placedPosition = owner.transform().Position();
    collider.placedRotation = owner.transform().Rotation();
    int layer = LayerOf(owner.gameObject());
    world.addCollisionObject(object.get(), static_cast<int>(1u << layer),
                             static_cast<int>(layers.Mask(layer)));
    collider.object = std::move(object);
    collider.placement = Placement::Alone;
}

void PhysicsWorld::State::RemoveFromSimulation(RigidbodyRecord& body) {
    if (body.inSimulation) {
        world.removeRigidBody(body.body.get());
        body.inSimulation = false;
    }
    body.dirty = true;
}

// The sequence Bullet needs for a body whose kind, shape or filter changed: out of the world, flags and
// mass, back in with explicit groups, then forced awake.
void PhysicsWorld::State::AddToSimulation(RigidbodyRecord& body) {
    const Rigidbody& owner = body.owner;
    if (!body.body) {
        body.shape = std::make_unique<btCompoundShape>(false);
        btRigidBody::btRigidBodyConstructionInfo info(owner.Mass(), nullptr, body.shape.get());
        body.body = std::make_unique<btRigidBody>(info);
        body.body->setUserPointer(&body);
        body.body->setUserIndex(BODY_TAG);
    }
    RemoveFromSimulation(body);
    btRigidBody& rigid = *body.body;
    btCompoundShape& shape = *body.shape;

    const btTransform pose = WorldPose(owner.transform());
    const btTransform toBody = pose.inverse();
    while (shape.getNumChildShapes() > 0) shape.removeChildShapeByIndex(shape.getNumChildShapes() - 1);
    for (ColliderRecord* collider : body.colliders)
        shape.addChildShape(toBody * ColliderPose(collider->owner.transform(), collider->owner.Center(),
                                                  collider->shapeScale),
                            collider->shape.get());
    shape.recalculateLocalAabb();
    // Bullet sweeps only convex shapes against fast motion, so a lone centred collider is used directly.
    btCollisionShape* used = &shape;
    if (shape.getNumChildShapes() == 1 && IsIdentity(shape.getChildTransform(0)))
        used = shape.getChildShape(0);
    rigid.setCollisionShape(used);

    const bool dynamic = !owner.IsKinematic();
    int flags = rigid.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (!dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rigid.setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (dynamic && shape.getNumChildShapes() == 1) {
        shape.getChildShape(0)->calculateLocalInertia(owner.Mass(), inertia);
    } else if (dynamic && shape.getNumChildShapes() > 1) {
        shape.calculateLocalInertia(owner.Mass(), inertia);
    }
    // A kinematic body gets no mass, or dynamic bodies could push it.
    rigid.setMassProps(dynamic ? owner.Mass() : 0.0f, inertia);
    rigid.updateInertiaTensor();
    rigid.setWorldTransform(pose);
    rigid.setInterpolationWorldTransform(pose);
    const btVector3 velocity = dynamic ? ToBullet(owner.Velocity()) : btVector3(0, 0, 0);
    const btVector3 angularVelocity = dynamic ? ToBullet(owner.AngularVelocity()) : btVector3(0, 0, 0);
    rigid.setLinearVelocity(velocity);
    rigid.setAngularVelocity(angularVelocity);
    rigid.setInterpolationLinearVelocity(velocity);
    rigid.setInterpolationAngularVelocity(angularVelocity);
    rigid.clearForces();

    float sweepRadius = 0.0f;
    if (dynamic && used->isConvex()) {
        btVector3 min, max;
        used->getAabb(btTransform::getIdentity(), min, max);
        btVector3 half = (max - min) * 0.5f;
        sweepRadius = half[half.minAxis()];
    }
    rigid.setCcdMotionThreshold(sweepRadius);
    rigid.setCcdSweptSphereRadius(sweepRadius * CCD_SPHERE_SHARE);
    body.dampingStep = 0;

    int layer = LayerOf(owner.gameObject());
    world.addRigidBody(&rigid, static_cast<int>(1u << layer), static_cast<int>(layers.Mask(layer)));
    rigid.forceActivationState(DISABLE_DEACTIVATION);
    body.inSimulation = true;
    body.dirty = false;
    body.writtenPosition = owner.transform().Position();
    body.writtenRotation = owner.transform().Rotation();
}

void PhysicsWorld::State::PrepareBodies(float step) {
    for (RigidbodyRecord* body : bodies) {
        if (body->dirty) AddToSimulation(*body);
        btRigidBody& rigid = *body->body;
        const Rigidbody& owner = body->owner;
        const Transform& transform = owner.transform();
        const std::uint64_t version = transform.WorldVersion();
        const bool moved =
            version != body->writtenVersion &&
            (transform.Position() != body->writtenPosition || transform.Rotation() != body->writtenRotation);
        if (owner.IsKinematic()) {
            // Bullet derives the kinematic velocity from the move, so that the body pushes what it meets; one
            // that stands still keeps the pose it has.
            if (moved) {
                rigid.setWorldTransform(WorldPose(transform));
                body->writtenPosition = transform.Position();
                body->writtenRotation = transform.Rotation();
            }
            body->writtenVersion = version;
            continue;
        }
        if (moved) {
            // Moved by the game since the last step: a teleport, whose pose is written back after the step.
            rigid.setWorldTransform(WorldPose(transform));
            rigid.setInterpolationWorldTransform(rigid.getWorldTransform());
        } else {
            body->writtenVersion = version;
        }
        if (body->dampingStep != step) {
            rigid.setDamping(ToDamping(owner.Drag(), step), ToDamping(owner.AngularDrag(), step));
            body->dampingStep = step;
        }
        rigid.setLinearVelocity(ToBullet(owner.Velocity() + body->pendingVelocityChange));
        rigid.setAngularVelocity(ToBullet(owner.AngularVelocity()));
        rigid.applyCentralForce(ToBullet(body->pendingForce));
        body->pendingForce = {};
        body->pendingVelocityChange = {};
    }
}

void PhysicsWorld::State::MoveStaticColliders() {
    for (ColliderRecord* collider : colliders) {
        if (collider->placement != Placement::Alone) continue;
        const Transform& transform = collider->owner.transform();
        const std::uint64_t version = transform.WorldVersion();
        if (version == collider->placedVersion) continue;
        collider->placedVersion = version;
        Vector3 position = transform.Position();
        Quaternion rotation = transform.Rotation();
        if (position == collider->placedPosition && rotation == collider->placedRotation) continue;
        collider->object->setWorldTransform(
            ColliderPose(transform, collider->owner.Center(), collider->shapeScale));
        collider->placedPosition = position;
        collider->placedRotation = rotation;
    }
}

// After the step -----------------------------------------------------------------------------------------

void PhysicsWorld::State::WriteBackBodies() {
    for (RigidbodyRecord* body : bodies) {
        Rigidbody& owner = body->owner;
        if (!body->inSimulation || owner.IsKinematic()) continue;
        const btRigidBody& rigid = *body->body;
        Transform& transform = owner.transform();
        transform.SetPosition(FromBullet(rigid.getWorldTransform().getOrigin()));
        transform.SetRotation(FromBullet(rigid.getWorldTransform().getRotation()));
        // Read back, so that a parent's rounding is not taken for a teleport at the next step.
        body->writtenPosition = transform.Position();
        body->writtenRotation = transform.Rotation();
        body->writtenVersion = transform.WorldVersion();
        owner.SetVelocity(FromBullet(rigid.getLinearVelocity()));
        owner.SetAngularVelocity(FromBullet(rigid.getAngularVelocity()));
    }
}

void PhysicsWorld::State::CompareTriggerOverlaps() {
    stepPairs.clear();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
        btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
        const btCollisionObject& a = *manifold->getBody0();
        const btCollisionObject& b = *manifold->getBody1();
        if (a.hasContactResponse() && b.hasContactResponse()) continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() >= 0.0f) continue;
            ColliderRecord* first = ColliderAt(a, point.m_index0);
            ColliderRecord* second = ColliderAt(b, point.m_index1);
            if (first == nullptr || second == nullptr || first == second) continue;
            int firstId = first->owner.GetInstanceID(), secondId = second->owner.GetInstanceID();
            if (firstId > secondId) {
                std::swap(first, second);
                std::swap(firstId, secondId);
            }
            stepPairs.push_back({firstId, secondId, first, second});
        }
        // Overlaps are judged on this step's points only; cached ones could outlast a parting.
        manifold->clearManifold();
    }
    std::sort(stepPairs.begin(), stepPairs.end());
    stepPairs.erase(std::unique(stepPairs.begin(), stepPairs.end()), stepPairs.end());

    events.clear();
    auto event = [](const TriggerPair& pair, bool enter) {
        return TriggerEvent{{&pair.first->owner, pair.first}, {&pair.second->owner, pair.second}, enter};
    };
    // Leaves first, so that a collider passing from one trigger into another leaves before it enters.
    for (const TriggerPair& pair : overlaps)
        if (!std::binary_search(stepPairs.begin(), stepPairs.end(), pair))
            events.push_back(event(pair, false));
    for (const TriggerPair& pair : stepPairs)
        if (!std::binary_search(overlaps.begin(), overlaps.end(), pair)) events.push_back(event(pair, true));
    std::swap(overlaps, stepPairs);
}

namespace {
// Calls every active and enabled component of the collider's object, while both colliders live.
void SendTrigger(const Ref<Collider>& receiver, const Ref<Collider>& other, bool enter) {
    if (!receiver || !other) return;
    GameObject& object = receiver->gameObject();
    Ref<GameObject> alive(&object);
    for (size_t i = 0; alive && other && i < object.Components().size(); ++i) {
        Component* component = object.Components()[i].get();
        if (!component->IsActiveAndEnabled()) continue;
        if (enter) {
            component->OnTriggerEnter(*other);
        } else {
            component->OnTriggerExit(*other);
        }
    }
}
}  // namespace

void PhysicsWorld::State::DeliverTriggerEvents() {
    // A call may deactivate or destroy either side; a collider that left the simulation hears nothing more.
    for (size_t i = 0; i < events.size(); ++i) {
        const TriggerEvent& event = events[i];
        if (!StillHere(event.first) || !StillHere(event.second)) continue;
        // The trigger's own object hears first.
        bool firstIsTrigger = event.first.collider->IsTrigger() || !event.second.collider->IsTrigger();
        const TriggerSide& a = firstIsTrigger ? event.first : event.second;
        const TriggerSide& b = firstIsTrigger ? event.second : event.first;
        SendTrigger(a.collider, b.collider, event.enter);
        if (StillHere(a) && StillHere(b)) SendTrigger(b.collider, a.collider, event.enter);
    }
    events.clear();
}
