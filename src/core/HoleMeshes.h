#pragma once
// The meshes of the player's hole, all centred on its axis at the ground (y = 0) and one unit across at the
// opening, sized with the hole's scale: the walls, the dark floor inside them, the lip around the opening
// and the corners between the ground's square cut and the round edge. Wound clockwise seen from their front.
#include <memory>

class Mesh;

namespace HoleMeshes {

inline constexpr int WALL_RIM_SEGMENTS = 24;
inline constexpr float WALL_DEPTH = 2.0f;
// An open tube: its rim is a ring of radius 0.5 at y = 0 with rimSegments vertices, one on each axis point,
// and its bottom ring lies at y = -depth. The triangles face the axis, so the walls are seen from inside the
// hole. rimSegments must be a positive multiple of 4 and depth above 0.01; other values fall back to the
// defaults with an error.
std::shared_ptr<Mesh> Wall(int rimSegments = WALL_RIM_SEGMENTS, float depth = WALL_DEPTH);

inline constexpr int FLOOR_SEGMENTS = 24;
// How much wider than the walls (diameter 1) the floor is, so that no seam opens between them; the excess
// lies under the ground, out of sight.
inline constexpr float FLOOR_OVERLAP = 0.05f;
// A disc facing up at y = -depth. depth must be positive and finite, and segments at least 3; other values
// fall back to 1 and FLOOR_SEGMENTS with an error.
std::shared_ptr<Mesh> Floor(float depth, int segments = FLOOR_SEGMENTS);

// The lip around the opening: a low ring standing on the ground from the hole's edge (radius 0.5) outward,
// rising to RIM_HEIGHT and falling back, with smooth normals, so the side that faces the light shines and
// the other falls into shade.
inline constexpr float RIM_WIDTH = 0.09f;
inline constexpr float RIM_HEIGHT = 0.035f;
std::shared_ptr<Mesh> Rim(int segments = 48);

// The ground between the hole's square cut (1 across) and its round edge, just above the ground: where the
// ground has its own fans it is unseen, and on the path, which is open over its whole width around the hole,
// it keeps the opening round.
std::shared_ptr<Mesh> Corners(int segments = 48);

}  // namespace HoleMeshes
