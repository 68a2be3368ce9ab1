#pragma once
// OpenGL 3.3 core and OpenGL ES 3.0 contexts without any display server (EGL's surfaceless platform, else a
// pbuffer on the default display), shared by the whole test program, and a framebuffer object to draw into
// and read back.
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Rect.h"

namespace gltest {

enum class GlApi { Core33, Es30 };

// Makes the program's context of that kind current; false when this machine cannot make one.
bool MakeContextCurrent(GlApi api = GlApi::Core33);

// What the framebuffer held: RGBA bytes, rows from the bottom up like the interface's pixels.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Color At(int x, int y) const;
    // Pixels inside the rectangle (clipped to the image) that satisfy the test.
    template <class Test>
    int Count(Rect area, Test test) const {
        int count = 0;
        for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y)
            for (int x = static_cast<int>(area.x); x < static_cast<int>(area.x + area.width); ++x)
                if (x >= 0 && y >= 0 && x < width && y < height && test(At(x, y))) ++count;
        return count;
    }
};

// An RGBA8 colour target with a depth buffer, bound for drawing and reading while it lives.
class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool Complete() const;
    void Clear(Color color);
    Pixels Read() const;

private:
    int _width;
    int _height;
    unsigned _framebuffer = 0;
    unsigned _colour = 0;
    unsigned _depth = 0;
};

}  // namespace gltest
