#include "platform/ui/gl/UiPainter.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/engine/Debug.h"
#include "platform/render/gl/GlApi.h"

namespace {

// The shader reads these enumerations by their values.
static_assert(static_cast<int>(UiShape::RoundedRectangle) == 1 && static_cast<int>(UiShape::Ring) == 2 &&
              static_cast<int>(UiShape::Rays) == 3 && static_cast<int>(UiShape::SoundIcon) == 4 &&
              static_cast<int>(UiShape::MusicIcon) == 5 && static_cast<int>(UiShape::VibrationIcon) == 6 &&
              static_cast<int>(UiShape::SettingsIcon) == 7);
static_assert(static_cast<int>(FillMethod::Horizontal) == 1 && static_cast<int>(FillMethod::Vertical) == 2 &&
              static_cast<int>(FillMethod::Radial360) == 3);

constexpr const char* VERTEX_SHADER = R"(
layout(location = 0) in vec2 aCorner;
uniform mat4 uToClip;
out vec2 vUv;
void main() {
    vUv = aCorner;
    gl_Position = uToClip * vec4(aCorner, 0.0, 1.0);
}
)";

// Coverages are signed distances in screen pixels turned into a one-pixel ramp.
constexpr const char* FRAGMENT_SHADER = R"(
precision highp float;
in vec2 vUv;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform vec4 uUvRect;
uniform vec4 uColor;
uniform vec2 uSizePx;
uniform int uShape;
uniform float uShapeSize;
uniform int uFillMethod;
uniform int uFillOrigin;
uniform int uFillClockwise;
uniform float uFillAmount;

const float TAU = 6.28318530718;
const float RAYS = 12.0;

float Ramp(float insideBy) {
    return clamp(insideBy + 0.5, 0.0, 1.0);
}

// Signed distances of the icons' parts, in units of the element's half size (inside < 0), y up.
float Box(vec2 q, vec2 centre, vec2 halfSize) {
    vec2 d = abs(q - centre) - halfSize;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
float Circle(vec2 q, vec2 centre, float r) {
    return length(q - centre) - r;
}
// A band of the circle around centre, opening toward +x within 45 degrees of it.
float Arc(vec2 q, vec2 centre, float r, float band) {
    vec2 d = q - centre;
    return max(abs(length(d) - r) - band, abs(d.y) - d.x);
}
float SoundIcon(vec2 q) {
    float body = Box(q, vec2(-0.52, 0.0), vec2(0.14, 0.2));
    // The cone widens from the body to the mouth.
    float t = clamp((q.x + 0.38) / 0.36, 0.0, 1.0);
    float cone = max(abs(q.y) - (0.2 + 0.3 * t), abs(q.x + 0.2) - 0.18);
    float waves = min(Arc(q, vec2(-0.02, 0.0), 0.36, 0.07), Arc(q, vec2(-0.02, 0.0), 0.62, 0.07));
    return min(min(body, cone), waves);
}
float MusicIcon(vec2 q) {
    vec2 squash = vec2(1.0, 1.3);  // the heads lie a little flat
    float heads = min(Circle(q * squash, vec2(-0.38, -0.55) * squash, 0.2), Circle(q * squash, vec2(0.42, -0.42) * squash, 0.2));
    float stems = min(Box(q, vec2(-0.22, 0.05), vec2(0.05, 0.6)), Box(q, vec2(0.58, 0.18), vec2(0.05, 0.6)));
    // The beam rises from the left stem's top to the right one's.
    float beam = max(abs(q.y - (0.58 + 0.16 * (q.x + 0.22) / 0.8)) - 0.1, abs(q.x - 0.18) - 0.45);
    return min(min(heads, stems), beam);
}
float VibrationIcon(vec2 q) {
    vec2 d = abs(q) - vec2(0.26, 0.5) + 0.1;
    float phone = abs(length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - 0.1) - 0.07;
    float screen = Box(q, vec2(0.0, -0.34), vec2(0.05, 0.03));
    vec2 side = vec2(abs(q.x), q.y);
    float buzz = min(Box(side, vec2(0.48, 0.0), vec2(0.045, 0.26)), Box(side, vec2(0.66, 0.0), vec2(0.045, 0.15)));
    return min(min(phone, screen), buzz);
}
float SettingsIcon(vec2 q) {
    const float TEETH = 8.0;
    float rho = length(q);
    float turn = fract(atan(q.y, q.x) / TAU * TEETH + 0.5) - 0.5;  // -0.5 .. 0.5 across one tooth
    float tooth = max(rho - 0.8, abs(turn) * TAU / TEETH * rho - 0.13);
    float wheel = min(rho - 0.6, tooth);
    return max(wheel, 0.26 - rho);
}

float ShapeCoverage(vec2 p) {
    vec2 halfSize = 0.5 * uSizePx;
    float radius = min(halfSize.x, halfSize.y);
    if (uShape == 1) {
        vec2 q = abs(p) - halfSize + uShapeSize;
        return Ramp(uShapeSize - length(max(q, 0.0)) - min(max(q.x, q.y), 0.0));
    }
    if (uShape == 2) {
        float band = 0.5 * uShapeSize;
        return Ramp(band - abs(length(p) - (radius - band)));
    }
    if (uShape >= 4 && uShape <= 7) {
        vec2 q = p / radius;
        float d = uShape == 4 ? SoundIcon(q) : uShape == 5 ? MusicIcon(q) : uShape == 6 ? VibrationIcon(q) : SettingsIcon(q);
        return Ramp(-d * radius);
    }
    if (uShape == 3) {
        float rho = length(p);
        if (rho < 0.5) return 1.0;  // atan(0, 0) has no value
        float turn = fract(atan(p.y, p.x) / TAU * RAYS);
        float ray = Ramp((0.25 - abs(turn - 0.5)) * TAU / RAYS * rho);
        float fade = 1.0 - smoothstep(0.35 * radius, radius, rho);
        return ray * fade;
    }
    return 1.0;
}

vec2 RadialStart() {
    if (uFillOrigin == 0) return vec2(0.0, -1.0);
    if (uFillOrigin == 1) return vec2(1.0, 0.0);
    if (uFillOrigin == 2) return vec2(0.0, 1.0);
    return vec2(-1.0, 0.0);
}

float FillCoverage(vec2 p) {
    if (uFillMethod == 0 || uFillAmount >= 1.0) return 1.0;
    if (uFillAmount <= 0.0) return 0.0;
    if (uFillMethod == 1) {
        float x = uFillOrigin == 1 ? 1.0 - vUv.x : vUv.x;
        return Ramp((uFillAmount - x) * uSizePx.x);
    }
    if (uFillMethod == 2) {
        float y = uFillOrigin == 1 ? 1.0 - vUv.y : vUv.y;
        return Ramp((uFillAmount - y) * uSizePx.y);
    }
    // The sweep's angle is measured on the element's own square, its edges' distances in pixels.
    float rho = length(p);
    if (rho < 0.5) return 0.5;  // atan(0, 0) has no value
    vec2 u = vUv - 0.5;
    vec2 s = RadialStart();
    float angle = atan(s.x * u.y - s.y * u.x, dot(s, u));
    if (uFillClockwise != 0) angle = -angle;
    if (angle < 0.0) angle += TAU;
    float filled = uFillAmount * TAU;
    if (angle <= filled) return Ramp(min(angle, filled - angle) * rho);
    return Ramp(-min(angle - filled, TAU - angle) * rho);
}

void main() {
    vec2 p = (vUv - 0.5) * uSizePx;
    vec4 texel = texture(uTexture, uUvRect.xy + vUv * uUvRect.zw);
    fragColor = texel * uColor;
    fragColor.a *= ShapeCoverage(p) * FillCoverage(p);
}
)";

float AxisLength(const Matrix4x4& m, int column) {
    return Vector2(m.m[column * 4], m.m[column * 4 + 1]).Magnitude();
}

// From a unit square to the rectangle, in the rectangle's own units.
Matrix4x4 UnitToRect(const Rect& rect) {
    Matrix4x4 m;
    m.At(0, 0) = rect.width;
    m.At(1, 1) = rect.height;
    m.At(0, 3) = rect.x;
    m.At(1, 3) = rect.y;
    return m;
}

}  // namespace

UiPainter::UiPainter() {
    if (!_program.Build("the interface shader", VERTEX_SHADER, FRAGMENT_SHADER)) return;
    _uniforms = {
        _program.Uniform("uToClip"),     _program.Uniform("uUvRect"),     _program.Uniform("uColor"),
        _program.Uniform("uSizePx"),     _program.Uniform("uShape"),      _program.Uniform("uShapeSize"),
        _program.Uniform("uFillMethod"), _program.Uniform("uFillOrigin"), _program.Uniform("uFillClockwise"),
        _program.Uniform("uFillAmount"), _program.Uniform("uTexture")};

    const float corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glGenVertexArrays(1, &_vertexArray);
    glGenBuffers(1, &_vertexBuffer);
    glBindVertexArray(_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const unsigned char white[] = {255, 255, 255, 255};
    glGenTextures(1, &_whiteTexture);
    glBindTexture(GL_TEXTURE_2D, _whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
}

UiPainter::~UiPainter() {
    glDeleteTextures(1, &_whiteTexture);
    glDeleteBuffers(1, &_vertexBuffer);
    glDeleteVertexArrays(1, &_vertexArray);
}

void UiPainter::Begin(int width, int height) {
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Straight alpha in, and the framebuffer's own alpha kept meaningful for screenshots.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(_program.Id());
    glBindVertexArray(_vertexArray);
    glActiveTexture(GL_TEXTURE0);
    glUniform1i(_uniforms.texture, 0);

    _screenToClip = Matrix4x4::Identity();
    _screenToClip.At(0, 0) = 2.0f / static_cast<float>(std::max(width, 1));
    _screenToClip.At(1, 1) = 2.0f / static_cast<float>(std::max(height, 1));
    _screenToClip.At(0, 3) = -1.0f;
    _screenToClip.At(1, 3) = -1.0f;
}

void UiPainter::Draw(const UiQuad& quad) {
    const Vector2 sizePx{quad.rect.width * AxisLength(quad.toScreen, 0),
                         quad.rect.height * AxisLength(quad.toScreen, 1)};
    const float pixelsPerUnit = std::min(AxisLength(quad.toScreen, 0), AxisLength(quad.toScreen, 1));
    const Matrix4x4 toClip = _screenToClip * quad.toScreen * UnitToRect(quad.rect);

    glUniformMatrix4fv(_uniforms.toClip, 1, GL_FALSE, toClip.m);
    glUniform4f(_uniforms.uvRect, quad.uv.x, quad.uv.y, quad.uv.width, quad.uv.height);
    glUniform4f(_uniforms.color, quad.color.r, quad.color.g, quad.color.b, quad.color.a);
    glUniform2f(_uniforms.sizePx, sizePx.x, sizePx.y);
    glUniform1i(_uniforms.shape, static_cast<int>(quad.shape));
    glUniform1f(_uniforms.shapeSize, ShapeSizePx(quad.shape, sizePx, pixelsPerUnit));
    glUniform1i(_uniforms.fillMethod, static_cast<int>(quad.fillMethod));
    glUniform1i(_uniforms.fillOrigin, quad.fillOrigin);
    glUniform1i(_uniforms.fillClockwise, quad.fillClockwise ? 1 : 0);
    glUniform1f(_uniforms.fillAmount, quad.fillAmount);

    // Bound every time: text textures are uploaded between draws.
    glBindTexture(GL_TEXTURE_2D, quad.texture != 0 ? quad.texture : _whiteTexture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void UiPainter::End() {
    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
}
