#pragma once
// The floor under a headless frame of play: the physics of the very same scene built straight on Bullet,
// with no engine and no components. It takes the level's bodies as they stand when it is made (the same
// shapes, sizes, poses, masses, drags, layers and pair rules, and static surfaces of the same meshes) and
// then plays a recording of what the game did to them frame by frame: the hole's path, the ground's
// vertices, which bodies are dynamic, pulled, in which layer, and how many fixed steps each frame ran.
// What it spends on that is what any game on Bullet must spend to play those frames.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

class Engine;
class Mesh;
class Rigidbody;
class Transform;

class BulletFloor {
public:
    // One body's part in a frame.
    struct BodyState {
        bool active = false;
        bool kinematic = true;
        bool pulled = false;  // by the hole, in every step of the frame
        int layer = 0;
        bool operator==(const BodyState&) const = default;
    };
    // What the game did in one frame.
    struct Frame {
        int steps = 0;
        btVector3 hole;
        size_t firstBody = 0;     // into Recording::bodies, one per floor body
        size_t firstSurface = 0;  // into Recording::surfaces
        size_t surfaceCount = 0;
    };
    // A surface rewritten in a frame: its new vertices, in the order its mesh holds them.
    struct SurfaceChange {
        size_t surface;
        size_t firstVertex;  // into Recording::vertices
    };
    struct Recording {
        std::vector<Frame> frames;
        std::vector<BodyState> bodies;
        std::vector<SurfaceChange> surfaces;
        std::vector<btVector3> vertices;
    };

    // The physics of the engine's current scene as it stands; the hole's trigger is the collider on `hole`.
    // `step` is the fixed step length; the hole pulls with absorbForce, pushing down within the radius
    // whose square is sqrHoleRadius.
    BulletFloor(const Engine& engine, const Transform& hole, float step, float absorbForce,
                float sqrHoleRadius);
    ~BulletFloor();
    BulletFloor(const BulletFloor&) = delete;
    BulletFloor& operator=(const BulletFloor&) = delete;

    // Adds what the game's scene did in the frame that just ran, `steps` fixed steps long.
    void Record(Recording& recording, int steps, Vector3 hole, const std::vector<Ref<Rigidbody>>& pulled);
    // Plays one recorded frame in two parts: the surfaces rewritten in it, refitted by Bullet's own refit,
    // then its bodies' changes and its steps.
    void Reshape(const Recording& recording, const Frame& frame);
    void Step(const Recording& recording, const Frame& frame);

    size_t BodyCount() const { return _bodies.size(); }

private:
    struct Body;
    struct Surface;
    class PairRules;

    void Apply(Body& body, const BodyState& state);
    void Refit(Surface& surface, const btVector3* vertices);

    float _step;
    float _absorbForce;
    float _sqrHoleRadius;
    std::unique_ptr<PairRules> _rules;
    btDefaultCollisionConfiguration _configuration;
    btCollisionDispatcher _dispatcher{&_configuration};
    btDbvtBroadphase _broadphase;
    btSequentialImpulseConstraintSolver _solver;
    btDiscreteDynamicsWorld _world{&_dispatcher, &_broadphase, &_solver, &_configuration};
    std::vector<std::unique_ptr<Body>> _bodies;
    std::vector<std::unique_ptr<Surface>> _surfaces;
    std::vector<std::unique_ptr<btCollisionShape>> _shapes;
    std::vector<std::unique_ptr<btCollisionObject>> _statics;
    btCollisionObject* _hole = nullptr;
    btVector3 _holeOffset;
};
