#include "core/HoleObject.h"

#include <string>
#include <utility>

#include "core/HoleBehabiour.h"
#include "core/HoleMeshes.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"

namespace HoleObject {

namespace {

// A child of the hole drawing `mesh` with `material`.
GameObject* HolePart(Transform& hole, std::string name, std::shared_ptr<Mesh> mesh,
                     std::shared_ptr<Material> material) {
    GameObject* part = GameObject::Create(std::move(name), &hole);
    part->AddComponent<MeshFilter>(std::move(mesh));
    part->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return part;
}

}  // namespace

GameObject* CreateFloor(Transform& hole, std::shared_ptr<Material> material, float depth) {
    return HolePart(hole, "HoleFloor", HoleMeshes::Floor(depth), std::move(material));
}

GameObject* Create(const Settings& settings, const Materials& materials, std::shared_ptr<Mesh> wallMesh,
                   float floorDepth, Vector3 position) {
    GameObject* hole = GameObject::Create("Hole");
    hole->SetActive(false);
    hole->SetLayer(Physics::NameToLayer("Hole"));
    hole->transform().SetPosition(position);
    auto* trigger = hole->AddComponent<CylinderCollider>();
    trigger->SetIsTrigger(true);
    trigger->SetRadius(settings.triggerRadius);
    trigger->SetHeight(settings.triggerHeight);
    trigger->SetCenter({0, settings.triggerHeight / 2, 0});
    // The walls that travel with the hole along the path, while the ground leaves its own walls out; the
    // behaviour shows them only there.
    GameObject* around = GameObject::Create("AroundHole", &hole->transform());
    around->SetActive(false);
    around->AddComponent<MeshFilter>(std::move(wallMesh));
    around->AddComponent<MeshRenderer>()->SetSharedMaterial(materials.walls);
    // A dark floor inside the walls, so the sea never shows through the hole.
    CreateFloor(hole->transform(), materials.walls, floorDepth);
    // A lip in the borders' colour, so the opening reads as a shaped hole in every preset.
    HolePart(hole->transform(), "HoleRim", HoleMeshes::Rim(), materials.rim);
    HolePart(hole->transform(), "HoleCorners", HoleMeshes::Corners(), materials.corners);
    auto* behaviour = hole->AddComponent<HoleBehabiour>();
    behaviour->absorbForce = settings.absorbForce;
    behaviour->aroundHoleMeshObject = around;
    return hole;
}

}  // namespace HoleObject
