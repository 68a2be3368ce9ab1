#pragma once
// The player's hole as the scene holds it: the trigger that catches what stands over the opening, the walls
// that travel with it, the dark floor inside, the lip and the corners around the opening (HoleMeshes), and
// the HoleBehabiour that pulls the caught bodies in.
#include <memory>

#include "platform/engine/Math.h"

class GameObject;
class Material;
class Mesh;
class Transform;

namespace HoleObject {

// Authored in content/game.json.
struct Settings {
    int rimSegments = 24;  // around the rim; a multiple of 4 puts a vertex on each axis point
    float depth = 2.0f;
    float absorbForce = 10.0f;
    float triggerRadius = 0.55f;
    float triggerHeight = 1.0f;
};

struct Materials {
    std::shared_ptr<Material> walls;    // also the floor's
    std::shared_ptr<Material> rim;
    std::shared_ptr<Material> corners;  // the ground's
};

// The inactive object "Hole" on the layer "Hole" at `position`, with `wallMesh` (HoleMeshes::Wall, which
// the ground cuts its opening with) as the walls and the floor at `floorDepth`.
GameObject* Create(const Settings& settings, const Materials& materials, std::shared_ptr<Mesh> wallMesh,
                   float floorDepth, Vector3 position);

// Adds the floor as an active child of the hole, drawn with the material. It has no collider, so falling
// items pass through it and out of sight. It must lie above whatever under the ground would show through the
// opening: the sea's highest crest.
GameObject* CreateFloor(Transform& hole, std::shared_ptr<Material> material, float depth);

}  // namespace HoleObject
