#pragma once
// The physics simulation, over Bullet. Each fixed engine step is exactly one simulation step (no substeps),
// so trigger overlaps are compared step by step. Bodies and colliders take part while they are active and
// enabled; what they ask for (new shapes, kinematic switches, layer changes) is applied at the start of the
// next step. An object that becomes inactive leaves the simulation without any leave call.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/physics/PhysicsLayers.h"

class btBroadphaseInterface;
class btCollisionDispatcher;
class btCollisionObject;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class btPersistentManifold;
class btSequentialImpulseConstraintSolver;
class Collider;
class MeshCollider;
class Rigidbody;

class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void SimulatePhysicsStep(float fixedDelta) override;
    // Wall-clock seconds spent in SimulatePhysicsStep since the world was made, so a benchmark can set the
    // physics against the whole frame of the same scene.
    double SimulationSeconds() const { return _simulationSeconds; }

    Vector3 Gravity() const { return _gravity; }
    void SetGravity(Vector3 gravity);
    // Matrix changes take effect at the next step.
    PhysicsLayers& Layers() { return _layers; }

private:
    friend class Rigidbody;
    friend class Collider;
    friend class MeshCollider;
    class PairFilter;
    class Dispatcher;

    // What the pair rules need to know about one simulated object.
    struct Participant {
        const Rigidbody* body = nullptr;
        bool dynamic = false;
        bool trigger = false;
    };
    struct TriggerPair {
        int firstId, secondId;  // instance ids, first < second
        Collider* first;
        Collider* second;
        bool operator==(const TriggerPair& o) const { return firstId == o.firstId && secondId == o.secondId; }
        bool operator<(const TriggerPair& o) const {
            return firstId != o.firstId ? firstId < o.firstId : secondId < o.secondId;
        }
    };
    struct TriggerEvent {
        Ref<Collider> first;
        Ref<Collider> second;
        bool enter;
    };

    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void RequestRefit(MeshCollider& collider);
    void MarkTopologyDirty() { _topologyDirty = true; }

    // Before the step.
    void DetectChanges();
    void ApplyRefits();
    void PlaceColliders();
    void Detach(Collider& collider);
    void BuildShape(Collider& collider);
    void AddToSimulation(Rigidbody& body);
    void RemoveFromSimulation(Rigidbody& body);
    void AddToSimulation(Collider& collider);
    void PrepareBodies(float step);
    void MoveStaticColliders();
    void DropStaleContacts(MeshCollider& collider);
    // After the step.
    void WriteBackBodies();
    void CompareTriggerOverlaps();
    void DeliverTriggerEvents();

    int LayerOf(const GameObject& object) const;
    static Participant Describe(const btCollisionObject& object);
    static Collider* ColliderAt(const btCollisionObject& object, int childIndex);
    // Reworks the contacts of a body resting on a surface collider (SurfaceContacts.cpp).
    static void SettleOnSurface(btPersistentManifold& manifold);

    Vector3 _gravity{0.0f, -9.81f, 0.0f};
    PhysicsLayers _layers;
    std::uint64_t _layersRevision = 0;

    std::unique_ptr<PairFilter> _filter;
    std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
    std::unique_ptr<btCollisionDispatcher> _dispatcher;
    std::unique_ptr<btBroadphaseInterface> _broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
    std::unique_ptr<btDiscreteDynamicsWorld> _world;

    std::vector<Rigidbody*> _bodies;     // registration order
    std::vector<Collider*> _colliders;   // registration order
    std::vector<MeshCollider*> _refits;  // handed a mesh since the last step
    bool _topologyDirty = false;

    std::vector<TriggerPair> _overlaps;   // sorted
    std::vector<TriggerPair> _stepPairs;  // sorted, this step
    std::vector<TriggerEvent> _events;
    double _simulationSeconds = 0;
};
