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

class Rigidbody;
struct ColliderRecord;

class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool trigger);

    // The Rigidbody on this object or on the nearest ancestor that has one, or null.
    Rigidbody* attachedRigidbody() const;
    // The offset of the shape from the object's origin, in the object's axes, before scaling.
    Vector3 Center() const { return _center; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider();
    // Copies the authored settings; the copy has no shape yet.
    Collider(const Collider& other);

    void SetCenter(Vector3 center);
    // Asks for a new shape at the next physics step.
    void ShapeChanged();
    // What the physics world keeps about this collider.
    ColliderRecord& Record() const { return *_record; }

private:
    Vector3 _center;
    bool _isTrigger = false;
    std::unique_ptr<ColliderRecord> _record;
};

class BoxCollider final : public Copyable<BoxCollider, Collider> {
public:
    using Collider::SetCenter;
    Vector3 Size() const { return _size; }
    void SetSize(Vector3 size);

private:
    Vector3 _size = Vector3::One();
};

class SphereCollider final : public Copyable<SphereCollider, Collider> {
public:
    using Collider::SetCenter;
    // Scaled by the largest axis of the world scale.
    float Radius() const { return _radius; }
    void SetRadius(float radius);

private:
    float _radius = 0.5f;
};

// Upright along the object's y axis; the radius is scaled by the larger of the x and z scales.
class CylinderCollider final : public Copyable<CylinderCollider, Collider> {
public:
    using Collider::SetCenter;
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    float Height() const { return _height; }
    void SetHeight(float height);

private:
    float _radius = 0.5f;
    float _height = 1.0f;
};
