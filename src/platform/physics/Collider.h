#pragma once
// Collision shapes. A collider on an object with a Rigidbody (or below one) is part of that body; any other
// collider is static, though it may move with its transform. A trigger collider takes no part in contacts:
// it reports, per collider, when another collider starts and stops overlapping it, provided one of the two
// has a body (a kinematic one counts). Enter and leave calls go to the components of both objects, each
// receiving the other collider. The object's layer decides what a collider meets; the solid colliders of a
// body use the body's layer. Sizes are scaled by the object's world scale; a collider below its body keeps
// the place it had relative to the body when the body was last put into the simulation.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

class btCollisionObject;
class btCollisionShape;
class PhysicsWorld;
class Rigidbody;

class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger);

    // The Rigidbody on this object or on the nearest ancestor that has one, or null.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider();
    // Copies the authored settings; the copy has no shape yet.
    Collider(const Collider& other);

    // The offset of the shape from the object's origin, in the object's axes, before scaling.
    Vector3 Center() const { return _center; }
    void SetCenter(Vector3 center);

    // Asks for a new shape at the next physics step.
    void ShapeChanged();
    // The world this collider takes part in, or null while it is inactive.
    PhysicsWorld* World() const { return _world; }

private:
    friend class PhysicsWorld;
    enum class Placement { None, InBody, Alone };

    // The shape for this world scale, centred on the collider's origin; null when there is nothing to
    // collide with.
    virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) = 0;
    // Whether the shape can be part of a moving body.
    virtual bool CanJoinBody() const { return true; }

    Vector3 _center;
    bool _isTrigger = false;

    // Run-time state, owned with the world's help.
    PhysicsWorld* _world = nullptr;
    std::unique_ptr<btCollisionShape> _shape;
    std::unique_ptr<btCollisionObject> _object;  // when placed alone
    Placement _placement = Placement::None;
    Rigidbody* _body = nullptr;  // the simulated body this collider belongs to, if any
    bool _shapeDirty = true;
    Vector3 _shapeScale;
    int _objectLayer = 0;
    Vector3 _placedPosition;
    Quaternion _placedRotation;
};

class BoxCollider final : public Copyable<BoxCollider, Collider> {
public:
    using Collider::Center;
    using Collider::SetCenter;
    Vector3 Size() const { return _size; }
    void SetSize(Vector3 size);

private:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) override;
    Vector3 _size = Vector3::One();
};

class SphereCollider final : public Copyable<SphereCollider, Collider> {
public:
    using Collider::Center;
    using Collider::SetCenter;
    // Scaled by the largest axis of the world scale.
    float Radius() const { return _radius; }
    void SetRadius(float radius);

private:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) override;
    float _radius = 0.5f;
};

// Upright along the object's y axis; the radius is scaled by the larger of the x and z scales.
class CylinderCollider final : public Copyable<CylinderCollider, Collider> {
public:
    using Collider::Center;
    using Collider::SetCenter;
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);

private:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale) override;
    float _radius = 0.5f;
    float _height = 1.0f;
};
