#pragma once
// Meshes made in code, with normals, wound clockwise seen from their front.
//
// The four solids are one unit across and centred on their origin, like the box, sphere and cylinder
// colliders of the same size: an item of scale s stands on the ground when placed at y = s.y / 2. Each is
// made once and shared by every caller (objects size it with their scale), so that the renderer draws all
// objects of one solid and material in one instanced call; a caller that wants to edit one edits a copy.
#include <memory>

#include "platform/render/Mesh.h"

namespace Primitives {

inline constexpr int HOLE_WALL_RIM_SEGMENTS = 24;
inline constexpr float HOLE_WALL_DEPTH = 2.0f;

// A box from -0.5 to 0.5 on every axis, flat faces.
std::shared_ptr<Mesh> Cube();
// Diameter 1, smooth.
std::shared_ptr<Mesh> Sphere();
// Upright along y, radius 0.5, height 1; smooth sides, flat caps.
std::shared_ptr<Mesh> Cylinder();
// A square base 1 wide at y = -0.5 and its apex at y = 0.5, flat faces.
std::shared_ptr<Mesh> Pyramid();

// The hole's walls: an open tube with its origin at the centre of the hole on the ground. Its rim is a ring
// of radius 0.5 at y = 0 with rimSegments vertices, one on each axis point, and its bottom ring lies at
// y = -depth. The triangles face the axis, so the walls are seen from inside the hole. rimSegments must be
// a positive multiple of 4 and depth above 0.01; other values fall back to the defaults with an error.
std::shared_ptr<Mesh> HoleWall(int rimSegments = HOLE_WALL_RIM_SEGMENTS, float depth = HOLE_WALL_DEPTH);

}  // namespace Primitives
