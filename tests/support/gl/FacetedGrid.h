#pragma once
// A flat grid of square cells, two triangles each, every triangle with vertices of its own and wound clockwise
// seen from above, like the game's sea: a swell moving it shades in facets.
#include <memory>

#include "platform/render/Mesh.h"

namespace gltest {

std::shared_ptr<Mesh> FacetedGrid(int columns, int rows, float edge);

}  // namespace gltest
