/*
 * Gives a level item its look and its layer, and reports its fall to GameController. Awake binds
 * the copy's own parts, Init then sets the type and makes the item ready for the hole, and Update
 * watches its height. Awake must come first, since the other methods use the parts and layers it
 * finds.
 */
#include "core/LevelItemBehaviour.h"

#include "core/GameController.h"
#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

namespace {

constexpr float REPORT_BELOW_Y = -1.0f;

int LayerNamed(std::string_view name, int fallback) {
    const int layer = Physics::NameToLayer(name);
    if (layer >= 0) return layer;
    Debug::LogError("LevelItemBehaviour: no physics layer named '" + std::string(name) + "'; layer " +
                    std::to_string(fallback) + " is used");
    return fallback;
}

}  // namespace

void LevelItemBehaviour::Awake() {
    meshRenderer = gameObject().GetComponent<MeshRenderer>();
    rigidbodyRef = gameObject().GetComponent<Rigidbody>();
    obstacleMark = nullptr;
    // Only direct children are searched, and the last one with the name wins.
    for (int i = 0; i < transform().ChildCount(); ++i)
        if (GameObject& child = transform().GetChild(i)->gameObject(); child.Name() == OBSTACLE_MARK)
            obstacleMark = &child;
    if (meshRenderer == nullptr) Debug::LogError("LevelItemBehaviour: '" + Name() + "' has no MeshRenderer");
    if (rigidbodyRef == nullptr) Debug::LogError("LevelItemBehaviour: '" + Name() + "' has no Rigidbody");
    defaultLayer = LayerNamed("Default", PhysicsLayers::DEFAULT);
    absorbingLayer = LayerNamed("Absorbing", PhysicsLayers::ABSORBING);
}

void LevelItemBehaviour::SetType(ItemType value) {
    type = value;
    UpdateMaterial();
}

void LevelItemBehaviour::Init(ItemType value) {
    SetType(value);
    // A kinematic body ignores gravity, so a placed item stays where it was put.
    if (rigidbodyRef != nullptr) rigidbodyRef->SetIsKinematic(true);
    Activate();
}

void LevelItemBehaviour::Activate() {
    gameObject().SetLayer(absorbingLayer);
}

void LevelItemBehaviour::Deactivate() {
    gameObject().SetLayer(defaultLayer);
}

void LevelItemBehaviour::UpdateMaterial() {
    // Comes before the renderer check, so an item without a renderer still shows its mark.
    if (obstacleMark != nullptr) obstacleMark->SetActive(type == ItemType::Obstacle);
    if (meshRenderer == nullptr) return;
    meshRenderer->SetSharedMaterial(type == ItemType::Obstacle ? obstacleMaterial : itemMaterial);
}

void LevelItemBehaviour::Update() {
    const std::uint64_t version = transform().WorldVersion();
    if (version == _seenAboveAt) return;
    // Exactly -1 still counts as above, and the negated test keeps a NaN height from being
    // reported as a fall.
    if (!(transform().Position().y < REPORT_BELOW_Y)) {
        _seenAboveAt = version;
        return;
    }
    if (type == ItemType::Obstacle)
        GameController::OnObstacleAbsorbed();
    else if (countsForStage)
        GameController::OnItemAbsorbed();
    else
        GameController::OnUncountedItemAbsorbed();
    // A copy that is used again must not carry the speed of this fall into its next placement.
    if (rigidbodyRef != nullptr) {
        rigidbodyRef->SetVelocity(Vector3::Zero());
        rigidbodyRef->SetAngularVelocity(Vector3::Zero());
        rigidbodyRef->SetIsKinematic(true);
    }
    gameObject().SetActive(false);
}
