/*
 * Keeps one size and one density for the whole program in file-level variables; the setters check
 * their input before writing, so a refused call leaves the earlier values whole.
 */
#include "platform/render/Screen.h"

#include <cmath>
#include <string>

#include "platform/engine/Debug.h"

namespace {
int g_width = Screen::DEFAULT_WIDTH;
int g_height = Screen::DEFAULT_HEIGHT;
float g_dpi = Screen::DEFAULT_DPI;
}  // namespace

int Screen::Width() {
    return g_width;
}

int Screen::Height() {
    return g_height;
}

float Screen::Dpi() {
    return g_dpi;
}

bool Screen::SetResolution(int width, int height) {
    if (width <= 0 || height <= 0) {
        Debug::LogWarning("Screen: ignoring the size " + std::to_string(width) + "x" +
                          std::to_string(height) + ", both sides must be positive");
        return false;
    }
    g_width = width;
    g_height = height;
    return true;
}

bool Screen::SetDpi(float dpi) {
    // NaN compares false with everything, so dpi <= 0 alone would let it through; isfinite stops
    // it and infinity.
    if (!std::isfinite(dpi) || dpi <= 0) {
        Debug::LogWarning("Screen: ignoring the density " + std::to_string(dpi) + ", it must be positive");
        return false;
    }
    g_dpi = dpi;
    return true;
}
