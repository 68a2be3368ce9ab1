#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"

namespace {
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
}  // namespace

// Decides which pairs of simulated objects are worth a narrow-phase test: the layers must collide; a body
// never meets its own colliders; a trigger meets anything when one side has a body; solid colliders meet
// when one side is dynamic.
class PhysicsWorld::PairFilter final : public btOverlapFilterCallback {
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
class PhysicsWorld::Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;

    void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
        for (int i = 0; i < getNumManifolds(); ++i) SettleOnSurface(*getManifoldByIndexInternal(i));
    }
};

PhysicsWorld::PhysicsWorld()
    : _layersRevision(_layers.Revision()),
      _filter(std::make_unique<PairFilter>()),
      _configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      _dispatcher(std::make_unique<Dispatcher>(_configuration.get())),
      _broadphase(std::make_unique<btDbvtBroadphase>()),
      _solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      _world(std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _configuration.get())) {
    _broadphase->getOverlappingPairCache()->setOverlapFilterCallback(_filter.get());
    _world->setGravity(ToBullet(_gravity));
    // Room for a busy moment of play, so that the first crowd in a trigger does not allocate mid-level.
    constexpr size_t TRIGGER_PAIRS = 256;
    _overlaps.reserve(TRIGGER_PAIRS);
    _stepPairs.reserve(TRIGGER_PAIRS);
    _events.reserve(TRIGGER_PAIRS);
}

PhysicsWorld::~PhysicsWorld() {
    // The engine destroys every object before its systems; anything still here is only let go.
    for (Collider* collider : _colliders) Detach(*collider);
    for (Rigidbody* body : _bodies) RemoveFromSimulation(*body);
    for (Collider* collider : _colliders) collider->_world = nullptr;
    for (Rigidbody* body : _bodies) body->_world = nullptr;
}

void PhysicsWorld::SetGravity(Vector3 gravity) {
    _gravity = gravity;
    _world->setGravity(ToBullet(gravity));
}

void PhysicsWorld::SimulatePhysicsStep(float fixedDelta) {
    if (!(fixedDelta > 0.0f)) return;
    const auto started = std::chrono::steady_clock::now();
    DetectChanges();
    ApplyRefits();
    PlaceColliders();
    PrepareBodies(fixedDelta);
    MoveStaticColliders();
    // Without substeps Bullet runs exactly one step of this length.
    _world->stepSimulation(fixedDelta, 0, fixedDelta);
    WriteBackBodies();
    CompareTriggerOverlaps();
    DeliverTriggerEvents();
    _simulationSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// Registration --------------------------------------------------------------------------------------------

void PhysicsWorld::Register(Rigidbody& body) {
    if (body._world != nullptr) return;
    body._world = this;
    body._dirty = true;
    body._objectLayer = body.gameObject().Layer();
    _bodies.push_back(&body);
    _topologyDirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& body) {
    RemoveFromSimulation(body);
    // Its colliders stand alone from the next step on, unless they leave too.
    for (Collider* collider : _colliders)
        if (collider->_body == &body) Detach(*collider);
    std::erase(_bodies, &body);
    body._world = nullptr;
    body._pendingForce = {};
    body._pendingVelocityChange = {};
    _topologyDirty = true;
}

void PhysicsWorld::Register(Collider& collider) {
    if (collider._world != nullptr) return;
    collider._world = this;
    collider._objectLayer = collider.gameObject().Layer();
    _colliders.push_back(&collider);
    _topologyDirty = true;
}

void PhysicsWorld::Unregister(Collider& collider) {
    Detach(collider);
    std::erase(_colliders, &collider);
    std::erase_if(_refits, [&](MeshCollider* m) {
        if (m != &collider) return false;
        m->_refitPending = false;
        return true;
    });
    // Leaving the simulation ends its overlaps without leave calls.
    std::erase_if(_overlaps,
                  [&](const TriggerPair& p) { return p.first == &collider || p.second == &collider; });
    collider._world = nullptr;
}

void PhysicsWorld::RequestRefit(MeshCollider& collider) {
    if (collider._refitPending) return;
    collider._refitPending = true;
    _refits.push_back(&collider);
}

// Before the step ----------------------------------------------------------------------------------------

int PhysicsWorld::LayerOf(const GameObject& object) const {
    int layer = object.Layer();
    if (PhysicsLayers::IsValid(layer)) return layer;
    Debug::LogWarning("Physics: '" + object.Name() + "' is in layer " + std::to_string(layer) +
                      ", which does not exist; it collides as \"Default\"");
    return PhysicsLayers::DEFAULT;
}

void PhysicsWorld::DetectChanges() {
    bool matrixChanged = _layers.Revision() != _layersRevision;
    _layersRevision = _layers.Revision();
    for (Rigidbody* body : _bodies) {
        int layer = body->gameObject().Layer();
        if (!matrixChanged && layer == body->_objectLayer) continue;
        body->_objectLayer = layer;
        RemoveFromSimulation(*body);
    }
    for (Collider* collider : _colliders) {
        if (!collider->_shapeDirty && collider->transform().LossyScale() != collider->_shapeScale)
            collider->_shapeDirty = true;
        if (collider->_shapeDirty) _topologyDirty = true;
        int layer = collider->gameObject().Layer();
        if (!matrixChanged && layer == collider->_objectLayer) continue;
        collider->_objectLayer = layer;
        // Bullet takes new filter groups only on adding an object.
        if (collider->_placement == Collider::Placement::Alone) {
            Detach(*collider);
            _topologyDirty = true;
        }
    }
}

void PhysicsWorld::ApplyRefits() {
    for (MeshCollider* collider : _refits) {
        collider->_refitPending = false;
        if (collider->_shapeDirty || collider->ShapeIsCurrent()) continue;
        if (collider->_placement == Collider::Placement::Alone && collider->Refit(collider->_shapeScale)) {
            DropStaleContacts(*collider);
        } else {
            collider->_shapeDirty = true;
            _topologyDirty = true;
        }
    }
    _refits.clear();
}

// Cached contacts against a surface that has moved away would keep holding bodies up over a new opening.
// Contacts whose point still lies on the surface are kept (moved to the triangle now under them), so that
// bodies resting there are not disturbed.
void PhysicsWorld::DropStaleContacts(MeshCollider& collider) {
    const btCollisionObject* object = collider._object.get();
    for (int i = 0; i < _dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        bool meshFirst = manifold->getBody0() == object;
        if (!meshFirst && manifold->getBody1() != object) continue;
        for (int p = manifold->getNumContacts() - 1; p >= 0; --p) {
            btManifoldPoint& point = manifold->getContactPoint(p);
            int& triangle = meshFirst ? point.m_index0 : point.m_index1;
            triangle =
                collider.TriangleUnder(meshFirst ? point.m_localPointA : point.m_localPointB, triangle);
            if (triangle < 0) manifold->removeContactPoint(p);
        }
    }
}

void PhysicsWorld::PlaceColliders() {
    if (!_topologyDirty) return;
    _topologyDirty = false;
    for (Collider* collider : _colliders) {
        Rigidbody* body = collider->attachedRigidbody();
        if (body != nullptr && body->_world != this) body = nullptr;
        auto wanted = body != nullptr && !collider->_isTrigger && collider->CanJoinBody()
                          ? Collider::Placement::InBody
                          : Collider::Placement::Alone;
        if (!collider->_shapeDirty && collider->_placement == wanted && collider->_body == body) continue;
        Detach(*collider);
        if (collider->_shapeDirty) BuildShape(*collider);
        if (!collider->_shape) continue;
        collider->_body = body;
        if (wanted == Collider::Placement::InBody) {
            RemoveFromSimulation(*body);
            body->_colliders.push_back(collider);
            collider->_placement = Collider::Placement::InBody;
        } else {
            AddToSimulation(*collider);
        }
    }
}

void PhysicsWorld::BuildShape(Collider& collider) {
    collider._shape.reset();
    collider._shapeScale = collider.transform().LossyScale();
    collider._shape = collider.CreateShape(collider._shapeScale);
    collider._shapeDirty = false;
}

void PhysicsWorld::Detach(Collider& collider) {
    if (collider._placement == Collider::Placement::Alone) {
        _world->removeCollisionObject(collider._object.get());
        collider._object.reset();
    } else if (collider._placement == Collider::Placement::InBody) {
        Rigidbody& body = *collider._body;
        RemoveFromSimulation(body);
        std::erase(body._colliders, &collider);
    }
    collider._placement = Collider::Placement::None;
    collider._body = nullptr;
}

void PhysicsWorld::AddToSimulation(Collider& collider) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(collider._shape.get());
    object->setUserPointer(&collider);
    object->setUserIndex(COLLIDER_TAG);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (collider._isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object->setCollisionFlags(flags);
    object->setWorldTransform(ColliderPose(collider.transform(), collider._center, collider._shapeScale));
    object->forceActivationState(DISABLE_DEACTIVATION);
    collider._placedPosition = collider.transform().Position();
    collider._placedRotation = collider.transform().Rotation();
    int layer = LayerOf(collider.gameObject());
    _world->addCollisionObject(object.get(), static_cast<int>(1u << layer),
                               static_cast<int>(_layers.Mask(layer)));
    collider._object = std::move(object);
    collider._placement = Collider::Placement::Alone;
}

void PhysicsWorld::RemoveFromSimulation(Rigidbody& body) {
    if (body._inSimulation) {
        _world->removeRigidBody(body._body.get());
        body._inSimulation = false;
    }
    body._dirty = true;
}

// The sequence Bullet needs for a body whose kind, shape or filter changed: out of the world, flags and
// mass, back in with explicit groups, then forced awake.
void PhysicsWorld::AddToSimulation(Rigidbody& body) {
    if (!body._body) {
        body._shape = std::make_unique<btCompoundShape>(false);
        btRigidBody::btRigidBodyConstructionInfo info(body._mass, nullptr, body._shape.get());
        body._body = std::make_unique<btRigidBody>(info);
        body._body->setUserPointer(&body);
        body._body->setUserIndex(BODY_TAG);
    }
    RemoveFromSimulation(body);
    btRigidBody& rigid = *body._body;
    btCompoundShape& shape = *body._shape;

    const btTransform pose = WorldPose(body.transform());
    const btTransform toBody = pose.inverse();
    while (shape.getNumChildShapes() > 0) shape.removeChildShapeByIndex(shape.getNumChildShapes() - 1);
    for (Collider* collider : body._colliders)
        shape.addChildShape(
            toBody * ColliderPose(collider->transform(), collider->_center, collider->_shapeScale),
            collider->_shape.get());
    shape.recalculateLocalAabb();
    // Bullet sweeps only convex shapes against fast motion, so a lone centred collider is used directly.
    btCollisionShape* used = &shape;
    if (shape.getNumChildShapes() == 1 && IsIdentity(shape.getChildTransform(0)))
        used = shape.getChildShape(0);
    rigid.setCollisionShape(used);

    const bool dynamic = !body._isKinematic;
    int flags = rigid.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (!dynamic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rigid.setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (dynamic && shape.getNumChildShapes() == 1) {
        shape.getChildShape(0)->calculateLocalInertia(body._mass, inertia);
    } else if (dynamic && shape.getNumChildShapes() > 1) {
        shape.calculateLocalInertia(body._mass, inertia);
    }
    // A kinematic body gets no mass, or dynamic bodies could push it.
    rigid.setMassProps(dynamic ? body._mass : 0.0f, inertia);
    rigid.updateInertiaTensor();
    rigid.setWorldTransform(pose);
    rigid.setInterpolationWorldTransform(pose);
    const btVector3 velocity = dynamic ? ToBullet(body._velocity) : btVector3(0, 0, 0);
    const btVector3 angularVelocity = dynamic ? ToBullet(body._angularVelocity) : btVector3(0, 0, 0);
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
    body._dampingStep = 0;

    int layer = LayerOf(body.gameObject());
    _world->addRigidBody(&rigid, static_cast<int>(1u << layer), static_cast<int>(_layers.Mask(layer)));
    rigid.forceActivationState(DISABLE_DEACTIVATION);
    body._inSimulation = true;
    body._dirty = false;
    body._writtenPosition = body.transform().Position();
    body._writtenRotation = body.transform().Rotation();
}

void PhysicsWorld::PrepareBodies(float step) {
    for (Rigidbody* body : _bodies) {
        if (body->_dirty) AddToSimulation(*body);
        btRigidBody& rigid = *body->_body;
        const Transform& transform = body->transform();
        if (body->_isKinematic) {
            // Bullet derives the kinematic velocity from the move, so that the body pushes what it meets.
            rigid.setWorldTransform(WorldPose(transform));
            continue;
        }
        if (transform.Position() != body->_writtenPosition ||
            transform.Rotation() != body->_writtenRotation) {
            // Moved by the game since the last step: a teleport.
            rigid.setWorldTransform(WorldPose(transform));
            rigid.setInterpolationWorldTransform(rigid.getWorldTransform());
        }
        if (body->_dampingStep != step) {
            rigid.setDamping(ToDamping(body->_drag, step), ToDamping(body->_angularDrag, step));
            body->_dampingStep = step;
        }
        rigid.setLinearVelocity(ToBullet(body->_velocity + body->_pendingVelocityChange));
        rigid.setAngularVelocity(ToBullet(body->_angularVelocity));
        rigid.applyCentralForce(ToBullet(body->_pendingForce));
        body->_pendingForce = {};
        body->_pendingVelocityChange = {};
    }
}

void PhysicsWorld::MoveStaticColliders() {
    for (Collider* collider : _colliders) {
        if (collider->_placement != Collider::Placement::Alone) continue;
        const Transform& transform = collider->transform();
        Vector3 position = transform.Position();
        Quaternion rotation = transform.Rotation();
        if (position == collider->_placedPosition && rotation == collider->_placedRotation) continue;
        collider->_object->setWorldTransform(
            ColliderPose(transform, collider->_center, collider->_shapeScale));
        collider->_placedPosition = position;
        collider->_placedRotation = rotation;
    }
}

// After the step -----------------------------------------------------------------------------------------

void PhysicsWorld::WriteBackBodies() {
    for (Rigidbody* body : _bodies) {
        if (!body->_inSimulation || body->_isKinematic) continue;
        const btRigidBody& rigid = *body->_body;
        Transform& transform = body->transform();
        transform.SetPosition(FromBullet(rigid.getWorldTransform().getOrigin()));
        transform.SetRotation(FromBullet(rigid.getWorldTransform().getRotation()));
        // Read back, so that a parent's rounding is not taken for a teleport at the next step.
        body->_writtenPosition = transform.Position();
        body->_writtenRotation = transform.Rotation();
        body->_velocity = FromBullet(rigid.getLinearVelocity());
        body->_angularVelocity = FromBullet(rigid.getAngularVelocity());
    }
}

PhysicsWorld::Participant PhysicsWorld::Describe(const btCollisionObject& object) {
    if (object.getUserIndex() == BODY_TAG)
        return {static_cast<const Rigidbody*>(object.getUserPointer()), !object.isStaticOrKinematicObject(),
                false};
    const auto* collider = static_cast<const Collider*>(object.getUserPointer());
    return {collider->_body, false, !object.hasContactResponse()};
}

Collider* PhysicsWorld::ColliderAt(const btCollisionObject& object, int childIndex) {
    if (object.getUserIndex() == COLLIDER_TAG) return static_cast<Collider*>(object.getUserPointer());
    const auto& colliders = static_cast<Rigidbody*>(object.getUserPointer())->_colliders;
    // A body of one collider uses its shape directly, and Bullet then reports no child.
    if (colliders.size() == 1) return colliders[0];
    return childIndex >= 0 && static_cast<size_t>(childIndex) < colliders.size()
               ? colliders[static_cast<size_t>(childIndex)]
               : nullptr;
}

void PhysicsWorld::CompareTriggerOverlaps() {
    _stepPairs.clear();
    for (int i = 0; i < _dispatcher->getNumManifolds(); ++i) {
        btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        const btCollisionObject& a = *manifold->getBody0();
        const btCollisionObject& b = *manifold->getBody1();
        if (a.hasContactResponse() && b.hasContactResponse()) continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() >= 0.0f) continue;
            Collider* first = ColliderAt(a, point.m_index0);
            Collider* second = ColliderAt(b, point.m_index1);
            if (first == nullptr || second == nullptr || first == second) continue;
            if (first->GetInstanceID() > second->GetInstanceID()) std::swap(first, second);
            _stepPairs.push_back({first->GetInstanceID(), second->GetInstanceID(), first, second});
        }
        // Overlaps are judged on this step's points only; cached ones could outlast a parting.
        manifold->clearManifold();
    }
    std::sort(_stepPairs.begin(), _stepPairs.end());
    _stepPairs.erase(std::unique(_stepPairs.begin(), _stepPairs.end()), _stepPairs.end());

    _events.clear();
    // Leaves first, so that a collider passing from one trigger into another leaves before it enters.
    for (const TriggerPair& pair : _overlaps)
        if (!std::binary_search(_stepPairs.begin(), _stepPairs.end(), pair))
            _events.push_back({pair.first, pair.second, false});
    for (const TriggerPair& pair : _stepPairs)
        if (!std::binary_search(_overlaps.begin(), _overlaps.end(), pair))
            _events.push_back({pair.first, pair.second, true});
    std::swap(_overlaps, _stepPairs);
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

void PhysicsWorld::DeliverTriggerEvents() {
    // A call may deactivate or destroy either side; a collider that left the simulation hears nothing more.
    auto stillHere = [this](const Ref<Collider>& c) { return c && c->_world == this; };
    for (size_t i = 0; i < _events.size(); ++i) {
        const TriggerEvent& event = _events[i];
        if (!stillHere(event.first) || !stillHere(event.second)) continue;
        // The trigger's own object hears first.
        bool firstIsTrigger = event.first->_isTrigger || !event.second->_isTrigger;
        const Ref<Collider>& a = firstIsTrigger ? event.first : event.second;
        const Ref<Collider>& b = firstIsTrigger ? event.second : event.first;
        SendTrigger(a, b, event.enter);
        if (stillHere(a) && stillHere(b)) SendTrigger(b, a, event.enter);
    }
    _events.clear();
}
