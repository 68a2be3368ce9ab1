#pragma once
// On every item that can fall into the hole: its kind, its material, whether the hole may pull it, and its
// report to the game once it has dropped below the ground.
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/ItemKinds.h"
#include "core/LevelData.h"
#include "platform/engine/Component.h"

class Material;
class MeshRenderer;
class Rigidbody;

class LevelItemBehaviour : public Copyable<LevelItemBehaviour> {
public:
    using ItemType = ItemKind;
    // The child that marks an obstacle by more than its colour (a light band around it), for players who
    // cannot tell the colours apart; shown only while the item is an obstacle.
    static constexpr std::string_view OBSTACLE_MARK = "ObstacleMark";

    // Authored on the template. The renderer and the body are looked up again on the item's own object at
    // creation, so that a pool copy drives its own parts, not the template's.
    Level::Item item = Level::Item::Cube;
    ItemType type = ItemType::Normal;
    MeshRenderer* meshRenderer = nullptr;
    Rigidbody* rigidbodyRef = nullptr;
    GameObject* obstacleMark = nullptr;  // may be absent
    // Shared with every copy and with the colour presets, which recolour them in place.
    std::shared_ptr<Material> itemMaterial;
    std::shared_ptr<Material> obstacleMaterial;

    // False for the path spheres and other items outside both stages: their fall sounds but counts for no
    // stage, whenever it happens. Set by the level controller at every placement.
    bool countsForStage = true;

    int defaultLayer = 0;
    int absorbingLayer = 0;

    void SetType(ItemType value);

    void Init(ItemType value);
    void Activate();
    void Deactivate();
    void UpdateMaterial();

    void Awake() override;
    void Update() override;

private:
    // The transform's world version when the item was last seen above the depth it reports at: until it
    // moves, it is still there.
    std::uint64_t _seenAboveAt = 0;
};
