#include "core/HoleBehabiour.h"

#include <algorithm>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "util/SceneRole.h"

namespace {
constexpr float INNER_PUSH_SCALE = 5.0f;
constexpr float OUTER_PULL_SCALE = 0.5f;
}  // namespace

::Transform& HoleBehabiour::Transform() {
    if (HoleBehabiour* self = SceneRole(instance, "HoleBehabiour.Transform")) return self->transform();
    // Callers hold on to the placement, so the stand-in lives as long as the engine; as a template it is
    // never part of the scene.
    static Ref<GameObject> standIn;
    if (standIn == nullptr) standIn = GameObject::CreateTemplate("HoleStandIn");
    return standIn->transform();
}

void HoleBehabiour::EnableAroundHoleMesh() {
    SetAroundHoleMeshActive(true, "HoleBehabiour.EnableAroundHoleMesh");
}

void HoleBehabiour::DisableAroundHoleMesh() {
    SetAroundHoleMeshActive(false, "HoleBehabiour.DisableAroundHoleMesh");
}

void HoleBehabiour::SetAroundHoleMeshActive(bool active, const char* caller) {
    HoleBehabiour* self = SceneRole(instance, caller);
    if (self == nullptr) return;
    if (self->aroundHoleMeshObject == nullptr) {
        Debug::LogWarning(std::string(caller) + ": the hole has no around-hole mesh object");
        return;
    }
    self->aroundHoleMeshObject->SetActive(active);
}

void HoleBehabiour::Awake() {
    instance = this;
    // More than a level ever holds in the volume at once, so that swallowing never allocates.
    activeCollisions.reserve(64);
}

void HoleBehabiour::OnTriggerEnter(Collider& other) {
    // Only bodies can be pulled; a static collider meets the volume only if the hole carries a body itself.
    Rigidbody* body = other.attachedRigidbody();
    if (body == nullptr) return;
    body->SetIsKinematic(false);
    activeCollisions.emplace_back(body);
}

void HoleBehabiour::OnTriggerExit(Collider& other) {
    Rigidbody* body = other.attachedRigidbody();
    if (body == nullptr) return;
    auto entry = std::find(activeCollisions.begin(), activeCollisions.end(), body);
    if (entry != activeCollisions.end()) activeCollisions.erase(entry);
}

void HoleBehabiour::FixedUpdate() {
    const Vector3 centre = transform().Position();
    const float step = Time::DeltaTime();
    for (size_t i = 0; i < activeCollisions.size();) {
        Rigidbody* body = activeCollisions[i].Get();
        // A body that fell through is deactivated without a leave event; a destroyed one is gone as well.
        if (body == nullptr || !body->gameObject().ActiveInHierarchy()) {
            activeCollisions.erase(activeCollisions.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const Vector3 toCentre = centre - body->transform().Position();
        const Vector3 force = toCentre.SqrMagnitude() < sqrHoleRadius
                                  ? Vector3::Down() * absorbForce * INNER_PUSH_SCALE
                                  : toCentre.Normalized() * absorbForce * OUTER_PULL_SCALE;
        body->AddForce(force * step);
        ++i;
    }
}
