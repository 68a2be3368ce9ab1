#pragma once
// The screen the game draws on: size in pixels and pixel density. Headless runs take it from the command
// line, windowed runs from the window. Until someone sets it, it is a portrait phone: 1080 x 1920 at 420 dpi.
class Screen {
public:
    static constexpr int DEFAULT_WIDTH = 1080;
    static constexpr int DEFAULT_HEIGHT = 1920;
    static constexpr float DEFAULT_DPI = 420.0f;

    static int Width();
    static int Height();
    static float Dpi();

    // Both sides must be positive; otherwise a warning is logged, the size stays and the result is false.
    static bool SetResolution(int width, int height);
    // Must be positive; otherwise a warning is logged, the density stays and the result is false.
    static bool SetDpi(float dpi);
};
