/*
 * Sets up EGL and a framebuffer in the constructor, tears them down in the destructor, and turns
 * what was drawn into a byte array that single pixels are looked up in. A step that fails leaves
 * its reason in _failure, which is also what marks the object as not ready. Callers draw, then
 * call ReadPixels, then At, since At sees nothing but the last copy.
 */
#include "OffscreenGl.h"

#include <algorithm>

#include <EGL/eglext.h>

#include "platform/render/gl/GlApi.h"

OffscreenGl::OffscreenGl(int width, int height) : _width(width), _height(height) {
    if (CreateContext()) CreateFramebuffer();
}

// GL names can be deleted only while the context is current, so they go before it is released, and
// the display goes last because the context and surface belong to it. The framebuffer name stands
// for both renderbuffers as well, since the three are made together.
OffscreenGl::~OffscreenGl() {
    if (_context != EGL_NO_CONTEXT) {
        if (_framebuffer != 0) {
            glDeleteFramebuffers(1, &_framebuffer);
            glDeleteRenderbuffers(1, &_colorBuffer);
            glDeleteRenderbuffers(1, &_depthBuffer);
        }
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(_display, _context);
    }
    if (_surface != EGL_NO_SURFACE) eglDestroySurface(_display, _surface);
    if (_display != EGL_NO_DISPLAY) eglTerminate(_display);
}

bool OffscreenGl::CreateContext() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The entry point belongs to an extension, so it can be null; the display then stays
    // EGL_NO_DISPLAY and the next check moves on to the default one.
    if (getPlatformDisplay != nullptr)
        _display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, nullptr, nullptr)) {
        _display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (_display == EGL_NO_DISPLAY || !eglInitialize(_display, nullptr, nullptr)) {
            // Reset so the destructor doesn't terminate a display that never initialised.
            _display = EGL_NO_DISPLAY;
            _failure = "no EGL display";
            return false;
        }
    }
    // EGL creates contexts for the bound API, which starts out as OpenGL ES, so this must come
    // before eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        _failure = "EGL offers no desktop OpenGL";
        return false;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                        3,
                                        EGL_CONTEXT_MINOR_VERSION,
                                        3,
                                        EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                        EGL_NONE};
    // Without a config and a surface where the driver allows it; else a small pbuffer.
    _context = eglCreateContext(_display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (_context != EGL_NO_CONTEXT && eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, _context))
        return true;
    if (_context != EGL_NO_CONTEXT) eglDestroyContext(_display, _context);
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    // eglChooseConfig can succeed with no match, so the count is checked before config is used.
    if (eglChooseConfig(_display, configAttributes, &config, 1, &count) && count == 1) {
        _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, contextAttributes);
        _surface = eglCreatePbufferSurface(_display, config, surfaceAttributes);
        if (_context != EGL_NO_CONTEXT && _surface != EGL_NO_SURFACE &&
            eglMakeCurrent(_display, _surface, _surface, _context))
            return true;
    }
    if (_context != EGL_NO_CONTEXT) eglDestroyContext(_display, _context);
    _context = EGL_NO_CONTEXT;
    _failure = "no GL 3.3 core context through EGL";
    return false;
}

void OffscreenGl::CreateFramebuffer() {
    glGenRenderbuffers(1, &_colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, _width, _height);
    glGenRenderbuffers(1, &_depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, _width, _height);
    glGenFramebuffers(1, &_framebuffer);
    // Left bound, so later drawing and ReadPixels reach it without another bind.
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colorBuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        _failure = "the offscreen framebuffer is incomplete";
}

void OffscreenGl::ReadPixels() {
    _pixels.resize(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
}

Rgba OffscreenGl::At(int x, int y) const {
    x = std::clamp(x, 0, _width - 1);
    y = std::clamp(y, 0, _height - 1);
    // Rows are packed without padding, four bytes a pixel: with a width of 96, (5, 2) starts at
    // byte (2 * 96 + 5) * 4 = 788.
    const std::uint8_t* p =
        &_pixels[(static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}
