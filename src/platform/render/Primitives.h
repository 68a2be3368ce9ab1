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

// A box from -0.5 to 0.5 on every axis, flat faces.
std::shared_ptr<Mesh> Cube();
// Diameter 1, smooth.
std::shared_ptr<Mesh> Sphere();
// Upright along y, radius 0.5, height 1; smooth sides, flat caps.
std::shared_ptr<Mesh> Cylinder();
// A square base 1 wide at y = -0.5 and its apex at y = 0.5, flat faces.
std::shared_ptr<Mesh> Pyramid();

// Point k of a unit circle cut into `segments` (a multiple of 4), turning from +x toward +z, at y = 0. The
// other quadrants are exact quarter turns of the first, so the points on the axes are exact.
Vector3 RingPoint(int k, int segments);

}  // namespace Primitives
