/*
 * Keeps a body's settings and passes them to the simulation through its record, without calling
 * Bullet itself. Setters flag the record and AddForce adds up requests in it; PrepareBodies takes
 * up both at the next step. Enabling registers the record, while disabling or destruction
 * withdraws it.
 */
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"

std::string_view ToString(ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            return "Force";
        case ForceMode::Acceleration:
            return "Acceleration";
        case ForceMode::Impulse:
            return "Impulse";
        case ForceMode::VelocityChange:
            return "VelocityChange";
    }
    return "?";
}

Rigidbody::Rigidbody() : _record(std::make_unique<RigidbodyRecord>(*this)) {}

// The copy needs its own record, since a record refers back to one owner and holds that owner's
// Bullet body.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Copyable(other),
      _mass(other._mass),
      _drag(other._drag),
      _angularDrag(other._angularDrag),
      _isKinematic(other._isKinematic),
      _record(std::make_unique<RigidbodyRecord>(*this)) {}

// The world keeps raw pointers to records, so a registered one must leave before it is freed.
Rigidbody::~Rigidbody() {
    if (_record->world != nullptr) _record->world->Unregister(*_record);
}

void Rigidbody::SetMass(float mass) {
    // The negated comparison also refuses NaN; AddForce divides by the mass.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        Debug::LogWarning("Rigidbody on '" + Name() + "': mass " + std::to_string(mass) + " refused");
        return;
    }
    if (mass == _mass) return;
    _mass = mass;
    _record->dirty = true;
}

namespace {
bool ValidDrag(float drag, const std::string& objectName) {
    if (drag >= 0.0f && std::isfinite(drag)) return true;
    Debug::LogWarning("Rigidbody on '" + objectName + "': drag " + std::to_string(drag) + " refused");
    return false;
}
}  // namespace

void Rigidbody::SetDrag(float drag) {
    if (!ValidDrag(drag, Name())) return;
    _drag = drag;
    // Steps are longer than zero, so this mismatch makes PrepareBodies recompute the damping
    // without re-adding the body.
    _record->dampingStep = 0;
}

void Rigidbody::SetAngularDrag(float drag) {
    if (!ValidDrag(drag, Name())) return;
    _angularDrag = drag;
    _record->dampingStep = 0;
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (kinematic == _isKinematic) return;
    _isKinematic = kinematic;
    _record->dirty = true;
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    if (_record->world == nullptr || _isKinematic) return;
    RigidbodyRecord& r = *_record;
    // With mass 2, an Acceleration of 3 adds force 6, spread over the step; an Impulse of 3 adds
    // velocity 1.5 at once.
    switch (mode) {
        case ForceMode::Force:
            r.pendingForce += force;
            break;
        case ForceMode::Acceleration:
            r.pendingForce += force * _mass;
            break;
        case ForceMode::Impulse:
            r.pendingVelocityChange += force / _mass;
            break;
        case ForceMode::VelocityChange:
            r.pendingVelocityChange += force;
            break;
    }
}

void Rigidbody::OnEnable() {
    Engine::Current().System<PhysicsWorld>().Register(*_record);
}

void Rigidbody::OnDisable() {
    // This also discards pending forces and detaches the body's colliders.
    if (_record->world != nullptr) _record->world->Unregister(*_record);
}
