#pragma once
// What makes the opening in the ground read as a pit. The 3D renderer darkens everything below the ground
// with its depth, so walls and falling items sink into black; the sea lies below the ground too and must
// keep its colour, and the floor here keeps the sea from showing through the opening.
#include <memory>
#include <string_view>

class GameObject;
class Material;
class Mesh;
class Transform;

namespace HoleDarkness {

// A material with this keyword keeps its colour at any depth.
inline constexpr std::string_view NO_DEPTH_FADE_KEYWORD = "_NO_DEPTH_FADE";
inline constexpr int FLOOR_SEGMENTS = 24;
// How much wider than the wall tube (diameter 1) the floor is, so that no seam opens between them; the
// excess lies under the ground, out of sight.
inline constexpr float FLOOR_OVERLAP = 0.05f;

// A disc facing up at y = -depth, centred on the hole's axis, wound clockwise seen from above. depth must
// be positive and finite, and segments at least 3; other values fall back to 1 and FLOOR_SEGMENTS with an
// error.
std::shared_ptr<Mesh> FloorMesh(float depth, int segments = FLOOR_SEGMENTS);

// Adds the floor as an active child of the hole, drawn with the material. It has no collider, so falling
// items pass through it and out of sight. It must lie above whatever under the ground would show through the
// opening: the sea's highest crest.
GameObject* CreateFloor(Transform& hole, std::shared_ptr<Material> material, float depth);

// The lip around the opening: a low ring standing on the ground from the hole's edge (radius 0.5) outward,
// rising to RIM_HEIGHT and falling back, with smooth normals, so the side that faces the light shines and
// the other falls into shade. Wound clockwise seen from above.
inline constexpr float RIM_WIDTH = 0.09f;
inline constexpr float RIM_HEIGHT = 0.035f;
std::shared_ptr<Mesh> RimMesh(int segments = 48);
// Adds the lip as an active child of the hole, drawn with the material; it has no collider.
GameObject* CreateRim(Transform& hole, std::shared_ptr<Material> material);

// The ground between the hole's square cut (1 across) and its round edge, just above the ground: where the
// ground has its own fans it is unseen, and on the path, which is open over its whole width around the hole,
// it keeps the opening round. Wound clockwise seen from above.
std::shared_ptr<Mesh> CornersMesh(int segments = 48);
GameObject* CreateCorners(Transform& hole, std::shared_ptr<Material> ground);

}  // namespace HoleDarkness
