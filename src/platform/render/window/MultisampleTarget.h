#pragma once
// The multisampled framebuffer a window's frames are drawn into, averaged into the window's own
// single-sampled one before the swap.
//
// Asking the window itself for a multisampled pixel format costs software drivers dearly: Mesa's llvmpipe
// takes some 70 ms longer to make the context and show the first frame, and its frames still show hard
// edges. The averaging is a shader of ours, not glBlitFramebuffer: a driver that compiles
// on the CPU keeps our shader in its cache between runs, but builds its own blit anew each time.
#include <string>

#include "platform/render/gl/GlProgram.h"

class MultisampleTarget {
public:
    static constexpr int SAMPLES = 4;

    // Needs the window's context current, as do all the calls.
    MultisampleTarget() = default;
    ~MultisampleTarget();
    MultisampleTarget(const MultisampleTarget&) = delete;
    MultisampleTarget& operator=(const MultisampleTarget&) = delete;

    // Makes the buffers for this size (in pixels) unless they have it, and binds them for drawing. Empty
    // when it worked, else why not; the framebuffer bound is then the window's.
    std::string Resize(int width, int height);
    // Binds the buffers: what is drawn from now on goes into them.
    void Bind() const;
    // Averages each pixel's samples into the window's back buffer, which stays bound.
    void ResolveIntoWindow() const;
    // The samples per pixel; 0 until a Resize has worked.
    int Samples() const { return _samples; }

private:
    std::string Prepare();
    void Release();

    GlProgram _resolve;
    GLint _samplesUniform = -1;
    GLuint _vertexArray = 0;  // empty: the resolve's triangle comes from the vertex index alone
    GLuint _framebuffer = 0, _colour = 0, _depthStencil = 0;
    int _width = 0, _height = 0, _samples = 0;
};
