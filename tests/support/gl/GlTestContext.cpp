/*
 * Gives the rendering tests an OpenGL context without a window, and a framebuffer to draw into and
 * read back. MakeContextCurrent comes first, as the calls of OffscreenTarget act on whatever
 * context is current. Displays and contexts are made once per process and then only switched
 * between. A target is cleared, which also binds it, then drawn into, then read as Pixels.
 */
#include "support/gl/GlTestContext.h"

// Must come before the EGL headers, which otherwise may pull in those of X11.
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>


#include "platform/render/gl/GlApi.h"

namespace gltest {
namespace {

// Tries the surfaceless platform first, which needs no window system, and falls back to the
// default display when that is absent or fails to initialise.
EGLDisplay OpenDisplay() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) return display;
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) return display;
    return EGL_NO_DISPLAY;
}

struct Context {
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

Context MakeContext(EGLDisplay display, GlApi api) {
    const bool es = api == GlApi::Es30;
    // EGL creates a context for the API bound at that moment, so this has to precede
    // eglCreateContext.
    if (eglBindAPI(es ? EGL_OPENGL_ES_API : EGL_OPENGL_API) != EGL_TRUE) return {};
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       es ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    // Starting from zero, a failed eglChooseConfig is treated like one that found no config.
    EGLint configs = 0;
    eglChooseConfig(display, configAttributes, &config, 1, &configs);
    const EGLint coreAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    // The surfaceless platform offers no configs; a context without one draws into framebuffer objects.
    Context made;
    made.context = eglCreateContext(display, configs > 0 ? config : static_cast<EGLConfig>(nullptr),
                                    EGL_NO_CONTEXT, es ? esAttributes : coreAttributes);
    if (made.context != EGL_NO_CONTEXT && configs > 0) {
        // The size hardly matters: the surface only serves to make the context current, as drawing
        // goes to framebuffer objects.
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        made.surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
    }
    return made;
}

}  // namespace

bool MakeContextCurrent(GlApi api) {
    static const EGLDisplay display = OpenDisplay();
    // Both contexts are made on the first call, whichever is asked for. The entries must stand in
    // the order of GlApi's values, because the cast below uses the value as index. Without a
    // display both stay empty and the function returns false.
    static const Context contexts[] = {
        display != EGL_NO_DISPLAY ? MakeContext(display, GlApi::Core33) : Context{},
        display != EGL_NO_DISPLAY ? MakeContext(display, GlApi::Es30) : Context{}};
    const Context& context = contexts[static_cast<int>(api)];
    if (context.context == EGL_NO_CONTEXT) return false;
    // A thread has one current context per client API; the GL calls go to the one made current last.
    eglBindAPI(api == GlApi::Es30 ? EGL_OPENGL_ES_API : EGL_OPENGL_API);
    return eglMakeCurrent(display, context.surface, context.surface, context.context) == EGL_TRUE;
}

// Rows count from the bottom, as glReadPixels delivers them. With a width of 4, pixel (1, 2)
// starts at byte (2 * 4 + 1) * 4 = 36. The coordinates must lie within the picture, as they are
// not checked.
Color Pixels::At(int x, int y) const {
    const std::uint8_t* p =
        &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// Leaves its framebuffer bound, so Complete can be asked right after construction.
OffscreenTarget::OffscreenTarget(int width, int height) : _width(width), _height(height) {
    glGenRenderbuffers(1, &_colour);
    glBindRenderbuffer(GL_RENDERBUFFER, _colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, _depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depth);
}

// The names belong to the context they were made in, which must be current here.
OffscreenTarget::~OffscreenTarget() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &_framebuffer);
    glDeleteRenderbuffers(1, &_colour);
    glDeleteRenderbuffers(1, &_depth);
}

// Asks about the framebuffer bound now, which is this one after construction or Clear, unless
// another was bound since.
bool OffscreenTarget::Complete() const {
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OffscreenTarget::Clear(Color color) {
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glViewport(0, 0, _width, _height);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Reads from the bound framebuffer, so this target must still be bound. The alignment of 1 rules
// out padding between rows, which matches the tightly sized buffer, and it stays set in the
// context afterwards.
Pixels OffscreenTarget::Read() const {
    Pixels pixels{_width, _height, std::vector<std::uint8_t>(static_cast<size_t>(_width) * _height * 4)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.rgba.data());
    return pixels;
}

}  // namespace gltest
