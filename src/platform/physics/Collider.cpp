/*
 * Turns collider settings into Bullet shapes. The setters only mark the record's shape dirty, so
 * several changes before a physics step cost no more than one. CreateShape builds a shape to suit
 * the collider's concrete type, and ResizeShape rescales a box in place. Enabling registers the
 * record with the PhysicsWorld; disabling or destroying the collider withdraws it.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsRecords.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
}  // namespace

Collider::Collider() : _record(std::make_unique<ColliderRecord>(*this)) {}

// The record is made anew, not copied: it refers back to its owner and holds that owner's shape
// and place in the world.
Collider::Collider(const Collider& other)
    : Component(other),
      _center(other._center),
      _isTrigger(other._isTrigger),
      _record(std::make_unique<ColliderRecord>(*this)) {}

// The record dies with this object, so a collider still taking part must leave the world first.
Collider::~Collider() {
    if (_record->world != nullptr) _record->world->Unregister(*_record);
}

void Collider::SetIsTrigger(bool trigger) {
    if (trigger == _isTrigger) return;
    _isTrigger = trigger;
    ShapeChanged();
}

void Collider::SetCenter(Vector3 center) {
    if (center == _center) return;
    _center = center;
    ShapeChanged();
}

void Collider::ShapeChanged() {
    _record->shapeDirty = true;
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t != nullptr; t = t->Parent())
        if (auto* body = t->gameObject().GetComponent<Rigidbody>()) return body;
    return nullptr;
}

void Collider::OnEnable() {
    Engine::Current().System<PhysicsWorld>().Register(*_record);
}

void Collider::OnDisable() {
    if (_record->world != nullptr) _record->world->Unregister(*_record);
}

void BoxCollider::SetSize(Vector3 size) {
    if (size == _size) return;
    _size = size;
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    if (radius == _radius) return;
    _radius = radius;
    ShapeChanged();
}

void CylinderCollider::SetRadius(float radius) {
    if (radius == _radius) return;
    _radius = radius;
    ShapeChanged();
}

void CylinderCollider::SetHeight(float height) {
    if (height == _height) return;
    _height = height;
    ShapeChanged();
}

namespace {
// Absolute values keep mirrored scales usable: size (2, 1, 1) at scale (-3, 1, 1) gives half
// extents (3, 0.5, 0.5).
btVector3 BoxHalfExtents(const BoxCollider& box, Vector3 scale) {
    return ToBullet(Abs(Vector3::Scale(box.Size(), scale)) * 0.5f);
}
}  // namespace

std::unique_ptr<btCollisionShape> CreateShape(ColliderRecord& record, Vector3 scale) {
    const Collider& collider = record.owner;
    const Vector3 s = Abs(scale);
    if (const auto* box = dynamic_cast<const BoxCollider*>(&collider))
        return std::make_unique<btBoxShape>(BoxHalfExtents(*box, scale));
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&collider))
        return std::make_unique<btSphereShape>(std::fabs(sphere->Radius()) * std::max({s.x, s.y, s.z}));
    if (const auto* cylinder = dynamic_cast<const CylinderCollider*>(&collider)) {
        // Radius 0.5 and height 1 at scale (2, 3, 1) give radius 0.5 * 2 = 1 and half height 1 * 3
        // * 0.5 = 1.5.
        const float radius = std::fabs(cylinder->Radius()) * std::max(s.x, s.z);
        return std::make_unique<btCylinderShape>(
            btVector3(radius, std::fabs(cylinder->Height()) * s.y * 0.5f, radius));
    }
    // A mesh gets the signed scale, so a mirrored object has mirrored vertices.
    if (const auto* mesh = dynamic_cast<const MeshCollider*>(&collider))
        return CreateMeshShape(*mesh, record, scale);
    return nullptr;
}

// The shape object keeps its address, so whatever points at it stays valid. On false nothing has
// been changed.
bool ResizeShape(ColliderRecord& record, Vector3 scale) {
    const auto* box = dynamic_cast<const BoxCollider*>(&record.owner);
    if (box == nullptr || !record.shape || record.shape->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
    // Assigned whole, so that the box is exactly what a new one of this size would be.
    *static_cast<btBoxShape*>(record.shape.get()) = btBoxShape(BoxHalfExtents(*box, scale));
    return true;
}

bool CanJoinBody(const Collider& collider) {
    const auto* mesh = dynamic_cast<const MeshCollider*>(&collider);
    return mesh == nullptr || mesh->Convex();
}
