#pragma once
// A GL 3.3 core context without any window or display server (EGL on Mesa's surfaceless platform, or the
// default display), current on this thread, drawing into a framebuffer object of a fixed size. For tests
// and benchmarks of the GL code.
#include <cstdint>
#include <string>
#include <vector>

#include <EGL/egl.h>

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

class OffscreenGl {
public:
    OffscreenGl(int width, int height);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    bool Ready() const { return _failure.empty(); }
    // Why there is no context.
    const std::string& Failure() const { return _failure; }
    int Width() const { return _width; }
    int Height() const { return _height; }

    // Waits for drawing to finish and reads the framebuffer; rows from the bottom up.
    void ReadPixels();
    // From the last ReadPixels; x, y from the bottom left, clamped to the framebuffer.
    Rgba At(int x, int y) const;

private:
    bool CreateContext();
    void CreateFramebuffer();

    int _width, _height;
    std::string _failure;
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _surface = EGL_NO_SURFACE;
    unsigned _framebuffer = 0, _colorBuffer = 0, _depthBuffer = 0;
    std::vector<std::uint8_t> _pixels;
};
