#pragma once
#include <string>

// A PNG whose upper half is one colour and lower half another (0xRRGGBB).
std::string PngBytes(int width, int height, unsigned topRgb, unsigned bottomRgb);
