/*
 * Provides an offscreen multisampled framebuffer and averages its samples into the window with a
 * shader. Resize comes first and leaves that framebuffer bound for drawing; ResolveIntoWindow then
 * switches to the window and fills it. Failures come back as text, empty meaning success, and
 * leave the window's framebuffer bound with no target held, so the next Resize tries again.
 */
#include "platform/render/window/MultisampleTarget.h"

#include <algorithm>

namespace {

// One triangle over the whole screen, its corners from the vertex index: (-1, -1), (3, -1) and (-1, 3).
constexpr std::string_view RESOLVE_VERTEX = R"(
void main() {
    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);
}
)";

// The viewport has the target's size, so a window pixel reads the texel at its own place. With 4
// samples, one white and three black, the result is a grey of 0.25.
constexpr std::string_view RESOLVE_FRAGMENT = R"(
uniform sampler2DMS uFrame;
uniform int uSamples;
out vec4 fragColor;
void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < uSamples; ++i) sum += texelFetch(uFrame, texel, i);
    fragColor = sum / float(uSamples);
}
)";

GLint Integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

MultisampleTarget::~MultisampleTarget() {
    Release();
    if (_vertexArray != 0) glDeleteVertexArrays(1, &_vertexArray);
}

std::string MultisampleTarget::Prepare() {
    if (_resolve.Id() != 0) return {};
    if (!_resolve.Build("the multisample resolve", RESOLVE_VERTEX, RESOLVE_FRAGMENT))
        return "the resolve shader does not build";
    _samplesUniform = _resolve.Uniform("uSamples");
    // glUniform sets the program in use, hence the binding. The program keeps the value, so unit 0
    // is named once here and the resolve binds its texture there.
    glUseProgram(_resolve.Id());
    glUniform1i(_resolve.Uniform("uFrame"), 0);
    glUseProgram(0);
    // Holds no attributes, as the corners come from gl_VertexID, but a core profile draws only
    // with a vertex array bound.
    glGenVertexArrays(1, &_vertexArray);
    return {};
}

std::string MultisampleTarget::Resize(int width, int height) {
    if (_framebuffer != 0 && width == _width && height == _height) {
        Bind();
        return {};
    }
    Release();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (std::string failure = Prepare(); !failure.empty()) return failure;
    // The lowest limit wins: with driver limits of 8 and 4, at most 4 are asked for.
    const int samples = std::min({SAMPLES, static_cast<int>(Integer(GL_MAX_SAMPLES)),
                                  static_cast<int>(Integer(GL_MAX_COLOR_TEXTURE_SAMPLES))});
    if (samples < 2) return "the driver offers " + std::to_string(samples) + " samples";

    glGenTextures(1, &_colour);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, _colour);
    // Fixed sample locations: the depth and stencil live in a renderbuffer, which has them.
    glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, width, height, GL_TRUE);
    // The driver may give more samples than asked for; the depth buffer must match them.
    GLint given = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &given);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glGenRenderbuffers(1, &_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, given, GL_DEPTH24_STENCIL8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, _colour, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Release();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return "the framebuffer is incomplete (status " + std::to_string(status) + ")";
    }
    _width = width;
    _height = height;
    _samples = given;
    return {};
}

void MultisampleTarget::Release() {
    if (_framebuffer != 0) glDeleteFramebuffers(1, &_framebuffer);
    if (_colour != 0) glDeleteTextures(1, &_colour);
    if (_depthStencil != 0) glDeleteRenderbuffers(1, &_depthStencil);
    // Zeroed names make a second Release harmless and stop Resize from taking the old size for a
    // live target.
    _framebuffer = _colour = _depthStencil = 0;
    _samples = 0;
}

void MultisampleTarget::Bind() const {
    glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
}

void MultisampleTarget::ResolveIntoWindow() const {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, _width, _height);
    // State left on by earlier drawing could cut the triangle or blend it with the window's old
    // content; all of it stays off afterwards.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    // Renderer3D leaves culling on with clockwise fronts; this triangle runs counter-clockwise and
    // would be dropped.
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(_resolve.Id());
    // The count the driver gave, not the one asked for, since the shader loops over it and divides
    // by it.
    glUniform1i(_samplesUniform, _samples);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, _colour);
    glBindVertexArray(_vertexArray);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glUseProgram(0);
}
