#pragma once
// The physics simulation, over Bullet. Each fixed engine step is exactly one simulation step (no substeps),
// so trigger overlaps are compared step by step. Bodies and colliders take part while they are active and
// enabled; what they ask for (new shapes, kinematic switches, layer changes) is applied at the start of the
// next step. An object that becomes inactive leaves the simulation without any leave call.
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"
#include "platform/physics/PhysicsLayers.h"

struct ColliderRecord;
struct RigidbodyRecord;

class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Timed as "physics step", and within it "bullet step", "collider refit" and "triggers" (FrameTimer).
    FrameSlot Slot() const override { return {FramePhase::FixedStep, 0}; }
    void Run() override;
    void SimulatePhysicsStep(float fixedDelta);

    Vector3 Gravity() const;
    void SetGravity(Vector3 gravity);
    // Matrix changes take effect at the next step.
    PhysicsLayers& Layers();

    // The physics components take part through their records (PhysicsRecords.h).
    void Register(RigidbodyRecord& body);
    void Unregister(RigidbodyRecord& body);
    void Register(ColliderRecord& collider);
    void Unregister(ColliderRecord& collider);
    // A mesh collider was handed its mesh again: refitted, or rebuilt when it no longer fits, at the next
    // step.
    void RequestRefit(ColliderRecord& collider);

private:
    struct State;  // Bullet's world and the records taking part
    std::unique_ptr<State> _state;
};
