#pragma once
// A simulated body. A dynamic body moves under gravity, forces and contacts and writes its world pose to
// its transform after every step; a kinematic body follows its transform (read before every step) and
// pushes dynamic bodies without being pushed. Its shape is made of the solid colliders on its object and
// on descendants that have no body of their own; its centre of mass is its object's origin.
// Dynamic bodies never fall asleep. Every change is applied at the start of the next physics step.
#include <memory>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

struct RigidbodyRecord;

enum class ForceMode {
    Force,           // newtons, over the next step
    Acceleration,    // metres per second squared, over the next step, whatever the mass
    Impulse,         // newton seconds, at once
    VelocityChange,  // metres per second, at once, whatever the mass
};
std::string_view ToString(ForceMode mode);

class Rigidbody final : public Copyable<Rigidbody> {
public:
    Rigidbody();
    // Copies the authored settings; the copy starts at rest.
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    float Mass() const { return _mass; }
    // Kilograms; values that are not above zero are refused with a warning.
    void SetMass(float mass);
    // Every step the velocity is divided by (1 + drag × step length), before forces and gravity act.
    // Negative values are refused with a warning.
    float Drag() const { return _drag; }
    void SetDrag(float drag);
    // The same for the angular velocity.
    float AngularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag);
    bool IsKinematic() const { return _isKinematic; }
    void SetIsKinematic(bool kinematic);

    // World units per second.
    Vector3 Velocity() const { return _velocity; }
    void SetVelocity(Vector3 velocity) { _velocity = velocity; }
    // Radians per second about each world axis.
    Vector3 AngularVelocity() const { return _angularVelocity; }
    void SetAngularVelocity(Vector3 velocity) { _angularVelocity = velocity; }

    // Acts on a dynamic body in the next step only; ignored while the body is kinematic or inactive.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);

    void OnEnable() override;
    void OnDisable() override;

private:
    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    bool _isKinematic = false;
    Vector3 _velocity;
    Vector3 _angularVelocity;
    // What the physics world keeps about this body.
    std::unique_ptr<RigidbodyRecord> _record;
};
