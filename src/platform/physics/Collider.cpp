#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/GameObject.h"
#include "platform/physics/BulletMath.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace {
Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
}  // namespace

Collider::Collider() = default;

Collider::Collider(const Collider& other)
    : Component(other), _center(other._center), _isTrigger(other._isTrigger) {}

Collider::~Collider() {
    if (_world != nullptr) _world->Unregister(*this);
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
    _shapeDirty = true;
    if (_world != nullptr) _world->MarkTopologyDirty();
}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t != nullptr; t = t->Parent())
        if (auto* body = t->gameObject().GetComponent<Rigidbody>()) return body;
    return nullptr;
}

void Collider::OnEnable() {
    Engine::Current().System<PhysicsWorld>().Register(*this);
}

void Collider::OnDisable() {
    if (_world != nullptr) _world->Unregister(*this);
}

void BoxCollider::SetSize(Vector3 size) {
    if (size == _size) return;
    _size = size;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 scale) {
    return std::make_unique<btBoxShape>(ToBullet(Abs(Vector3::Scale(_size, scale)) * 0.5f));
}

void SphereCollider::SetRadius(float radius) {
    if (radius == _radius) return;
    _radius = radius;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 scale) {
    Vector3 s = Abs(scale);
    return std::make_unique<btSphereShape>(std::fabs(_radius) * std::max({s.x, s.y, s.z}));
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

std::unique_ptr<btCollisionShape> CylinderCollider::CreateShape(Vector3 scale) {
    Vector3 s = Abs(scale);
    float radius = std::fabs(_radius) * std::max(s.x, s.z);
    return std::make_unique<btCylinderShape>(btVector3(radius, std::fabs(_height) * s.y * 0.5f, radius));
}
