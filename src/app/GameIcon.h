#pragma once
// The game's icon: a lagoon tile, pale ground with a hole in it, and a cube and a ball about to fall in.
// Shapes are distances, sampled 4 x 4 times a pixel, so every size is drawn sharp rather than scaled from
// another. The installed PNGs and the window's icon are drawn by it; packaging/linux's SVG shows the same.
#include <vector>

// size x size RGBA pixels, top row first, straight (not premultiplied) alpha.
std::vector<unsigned char> DrawGameIcon(int size);
