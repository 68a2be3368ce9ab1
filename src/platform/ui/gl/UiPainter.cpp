/*
 * Collects a frame's interface quads and draws them in the order given, with one shader for all
 * shapes and fills. Begin empties the lists and sets the mapping from pixels to clip space. Draw
 * turns a quad into four vertices that carry all its parameters and adds it to the last run when
 * the texture is the same. End uploads the vertices and makes one draw call for each run. A frame
 * is therefore Begin, then the Draws, then End, with the GL context current.
 */
#include "platform/ui/gl/UiPainter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
// A shape or fill method of 0 matches no branch in the shader and gives full coverage, so a plain
// quad is just its texture times its colour.
static_assert(static_cast<int>(FillMethod::Horizontal) == 1 && static_cast<int>(FillMethod::Vertical) == 2 &&
              static_cast<int>(FillMethod::Radial360) == 3);

// Everything but the corner and the texel is the quad's own, so it is passed on flat, exactly as given.
constexpr const char* VERTEX_SHADER = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec2 aTexel;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aShape;
layout(location = 5) in uint aModes;
out vec2 vUv;
out vec2 vTexel;
flat out vec4 vColor;
flat out vec2 vSizePx;
flat out float vShapeSize;
flat out float vFillAmount;
flat out int vShape;
flat out int vFillMethod;
flat out int vFillOrigin;
flat out int vFillClockwise;
void main() {
    vUv = aCorner;
    vTexel = aTexel;
    vColor = aColor;
    vSizePx = aShape.xy;
    vShapeSize = aShape.z;
    vFillAmount = aShape.w;
    vShape = int(aModes & 255u);
    vFillMethod = int((aModes >> 8) & 255u);
    vFillOrigin = int((aModes >> 16) & 255u);
    vFillClockwise = int(aModes >> 24);
    gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

// Coverages are signed distances in screen pixels turned into a one-pixel ramp.
constexpr const char* FRAGMENT_SHADER = R"(
precision highp float;
in vec2 vUv;
in vec2 vTexel;
flat in vec4 vColor;
flat in vec2 vSizePx;
flat in float vShapeSize;
flat in float vFillAmount;
flat in int vShape;
flat in int vFillMethod;
flat in int vFillOrigin;
flat in int vFillClockwise;
out vec4 fragColor;
uniform sampler2D uTexture;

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
    vec2 halfSize = 0.5 * vSizePx;
    float radius = min(halfSize.x, halfSize.y);
    if (vShape == 1) {
        vec2 q = abs(p) - halfSize + vShapeSize;
        return Ramp(vShapeSize - length(max(q, 0.0)) - min(max(q.x, q.y), 0.0));
    }
    if (vShape == 2) {
        float band = 0.5 * vShapeSize;
        return Ramp(band - abs(length(p) - (radius - band)));
    }
    if (vShape >= 4 && vShape <= 7) {
        vec2 q = p / radius;
        float d = vShape == 4 ? SoundIcon(q) : vShape == 5 ? MusicIcon(q) : vShape == 6 ? VibrationIcon(q) : SettingsIcon(q);
        return Ramp(-d * radius);
    }
    if (vShape == 3) {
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
    if (vFillOrigin == 0) return vec2(0.0, -1.0);
    if (vFillOrigin == 1) return vec2(1.0, 0.0);
    if (vFillOrigin == 2) return vec2(0.0, 1.0);
    return vec2(-1.0, 0.0);
}

float FillCoverage(vec2 p) {
    if (vFillMethod == 0 || vFillAmount >= 1.0) return 1.0;
    if (vFillAmount <= 0.0) return 0.0;
    if (vFillMethod == 1) {
        float x = vFillOrigin == 1 ? 1.0 - vUv.x : vUv.x;
        return Ramp((vFillAmount - x) * vSizePx.x);
    }
    if (vFillMethod == 2) {
        float y = vFillOrigin == 1 ? 1.0 - vUv.y : vUv.y;
        return Ramp((vFillAmount - y) * vSizePx.y);
    }
    // The sweep's angle is measured on the element's own square, its edges' distances in pixels.
    float rho = length(p);
    if (rho < 0.5) return 0.5;  // atan(0, 0) has no value
    vec2 u = vUv - 0.5;
    vec2 s = RadialStart();
    float angle = atan(s.x * u.y - s.y * u.x, dot(s, u));
    if (vFillClockwise != 0) angle = -angle;
    if (angle < 0.0) angle += TAU;
    float filled = vFillAmount * TAU;
    if (angle <= filled) return Ramp(min(angle, filled - angle) * rho);
    return Ramp(-min(angle - filled, TAU - angle) * rho);
}

void main() {
    vec2 p = (vUv - 0.5) * vSizePx;
    vec4 texel = texture(uTexture, vTexel / vec2(textureSize(uTexture, 0)));
    fragColor = texel * vColor;
    fragColor.a *= ShapeCoverage(p) * FillCoverage(p);
}
)";

// The screen length of one unit along the given axis, read from that column's x and y. Rotation
// does not change it: a scale of 2 turned by 90 degrees has the column (0, 2), whose length is
// still 2.
float AxisLength(const Matrix4x4& m, int column) {
    return Vector2(m.m[column * 4], m.m[column * 4 + 1]).Magnitude();
}

// From a unit square to the rectangle, in the rectangle's own units.
Matrix4x4 UnitToRect(const Rect& rect) {
    // For a rectangle at (10, 20) of size 100x40, the corner (0, 0) goes to (10, 20) and (1, 1) to
    // (110, 60).
    Matrix4x4 m;
    m.At(0, 0) = rect.width;
    m.At(1, 1) = rect.height;
    m.At(0, 3) = rect.x;
    m.At(1, 3) = rect.y;
    return m;
}

// The corner's place on the clip square, summed in the order GL's own matrix product would.
Vector2 ToClip(const Matrix4x4& m, float u, float v) {
    // z and w are left out: the input lies at z 0 and the result is taken with w 1, so perspective
    // in the matrix would have no effect.
    return {m.At(0, 0) * u + m.At(0, 1) * v + m.At(0, 3), m.At(1, 0) * u + m.At(1, 1) * v + m.At(1, 3)};
}

// Four modes share one integer, a byte each, and the vertex shader takes them apart with the same
// shifts. Shape 2, fill method 1, origin 1 and clockwise give 0x01010102. The mask on the origin
// keeps a larger or negative value from spilling into the clockwise byte.
std::uint32_t Modes(const UiQuad& quad) {
    return static_cast<std::uint32_t>(quad.shape) | static_cast<std::uint32_t>(quad.fillMethod) << 8 |
           static_cast<std::uint32_t>(quad.fillOrigin & 255) << 16 | (quad.fillClockwise ? 1u : 0u) << 24;
}

void Attribute(GLuint index, GLint size, size_t offset) {
    glEnableVertexAttribArray(index);
    // The pointer argument is a byte offset into the buffer bound to GL_ARRAY_BUFFER at this
    // moment, and the vertex array remembers that buffer, so both must be bound before this is
    // called.
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offset));
}

}  // namespace

UiPainter::UiPainter() {
    if (!_program.Build("the interface shader", VERTEX_SHADER, FRAGMENT_SHADER)) return;
    _textureUniform = _program.Uniform("uTexture");
    glGenVertexArrays(1, &_vertexArray);
    glGenBuffers(1, &_vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
    // The attribute layout and the index buffer are recorded in the bound vertex array, so End
    // only has to bind this one object to get them back.
    glBindVertexArray(_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    Attribute(0, 2, offsetof(UiVertex, position));
    Attribute(1, 2, offsetof(UiVertex, corner));
    Attribute(2, 2, offsetof(UiVertex, texel));
    Attribute(3, 4, offsetof(UiVertex, color));
    Attribute(4, 4, offsetof(UiVertex, shape));
    glEnableVertexAttribArray(5);
    // The integer variant hands the bits over unchanged, as the shader's uint input needs; the
    // plain one would convert them to floats.
    glVertexAttribIPointer(5, 1, GL_UNSIGNED_INT, sizeof(UiVertex),
                           reinterpret_cast<const void*>(offsetof(UiVertex, modes)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);  // kept by the vertex array
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // This comes last because it binds the vertex array and both buffers itself.
    Reserve(INITIAL_QUADS);
}

UiPainter::~UiPainter() {
    glDeleteBuffers(1, &_indexBuffer);
    glDeleteBuffers(1, &_vertexBuffer);
    glDeleteVertexArrays(1, &_vertexArray);
}

// Room for this many quads on both sides: the arrays here and GL's buffers, with their indices written once.
void UiPainter::Reserve(size_t quads) {
    _vertices.reserve(quads * 4);
    _runs.reserve(quads);
    std::vector<std::uint32_t> indices;
    indices.reserve(quads * 6);
    // The corners 0 1 2 and 2 1 3 make two triangles that share a diagonal; quad 1 gets the
    // indices 4 5 6 6 5 7. The pattern does not depend on what is drawn, so it is written again
    // only when the capacity changes.
    for (std::uint32_t q = 0; q < quads; ++q)
        for (std::uint32_t corner : {0u, 1u, 2u, 2u, 1u, 3u}) indices.push_back(q * 4 + corner);
    // The index buffer's binding belongs to the vertex array, so the array is bound around the
    // upload and released before anything else is bound.
    glBindVertexArray(_vertexArray);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    // A null pointer only allocates the room, and the buffer's former contents are lost, so End
    // calls Reserve before it uploads and not after.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * 4 * sizeof(UiVertex)), nullptr,
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    _capacity = quads;
}

void UiPainter::Begin(int width, int height) {
    // Clearing keeps the vectors' memory, so frames of similar size do not allocate again.
    _vertices.clear();
    _runs.clear();
    _drawCalls = 0;
    _screenToClip = Matrix4x4::Identity();
    // Pixels 0 to width map to -1 to 1: at a width of 1080 the scale is 2 / 1080, and pixel 540
    // lands on 0. The lower limit of 1 avoids dividing by zero for a window without size.
    _screenToClip.At(0, 0) = 2.0f / static_cast<float>(std::max(width, 1));
    _screenToClip.At(1, 1) = 2.0f / static_cast<float>(std::max(height, 1));
    _screenToClip.At(0, 3) = -1.0f;
    _screenToClip.At(1, 3) = -1.0f;
    _width = width;
    _height = height;
}

void UiPainter::Draw(const UiQuad& quad) {
    // The size is in screen pixels after scaling, because the fragment shader measures its edges
    // in pixels; that keeps them one pixel soft at any scale.
    const Vector2 sizePx{quad.rect.width * AxisLength(quad.toScreen, 0),
                         quad.rect.height * AxisLength(quad.toScreen, 1)};
    // Under uneven scaling the smaller factor is the one used to turn the shape's size into
    // pixels.
    const float pixelsPerUnit = std::min(AxisLength(quad.toScreen, 0), AxisLength(quad.toScreen, 1));
    // Read from right to left: unit square to rectangle, rectangle to screen pixels, pixels to
    // clip space.
    const Matrix4x4 toClip = _screenToClip * quad.toScreen * UnitToRect(quad.rect);

    // Colour, shape and modes are the same on all four corners. The shader takes flat inputs from
    // one vertex of each triangle, and the two triangles take them from different corners, so each
    // corner has to carry them.
    UiVertex vertex;
    vertex.color = {quad.color.r, quad.color.g, quad.color.b, quad.color.a};
    // The shader's ramp gives 0.5 on an edge, 1 from half a pixel inside and 0 from half a pixel
    // outside. A horizontal fill of 0.25 on a quad 200 pixels wide ends at 50: the pixel centred
    // at 49.5 is full and the one at 50.5 empty.
    vertex.shape = {sizePx.x, sizePx.y, ShapeSizePx(quad.shape, sizePx, pixelsPerUnit), quad.fillAmount};
    vertex.modes = Modes(quad);
    // Corners in strip order: bottom left, bottom right, top left, top right.
    for (int corner = 0; corner < 4; ++corner) {
        // The low bit is u and the high bit v, so corner 2 is (0, 1), the top left; the index
        // pattern in Reserve counts on this order.
        const float u = static_cast<float>(corner & 1), v = static_cast<float>(corner >> 1);
        const Vector2 at = ToClip(toClip, u, v);
        vertex.position = {at.x, at.y};
        vertex.corner = {u, v};
        // These stay in texels, not fractions, because the atlas may still grow before End; the
        // shader divides by the texture's size when it draws.
        vertex.texel = {quad.texels.x + u * quad.texels.width, quad.texels.y + v * quad.texels.height};
        _vertices.push_back(vertex);
    }
    // Only neighbours are joined: textures A, A, B, A give runs of 2, 1 and 1. Merging the last A
    // into the first run would draw it beneath B.
    if (_runs.empty() || _runs.back().texture != quad.texture)
        _runs.push_back({quad.texture, 1});
    else
        ++_runs.back().quads;
}

void UiPainter::End() {
    const size_t quads = _vertices.size() / 4;
    // An empty frame leaves before any GL state is touched.
    if (quads == 0) return;
    // Growing to at least double keeps reallocations rare when the number of quads creeps up from
    // frame to frame.
    if (quads > _capacity) Reserve(std::max(quads, _capacity * 2));

    glViewport(0, 0, _width, _height);
    // Order alone decides what is on top, so depth testing is off. Culling is off because a
    // mirrored transform reverses a quad's winding, which would make it vanish.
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
    // The sampler reads texture unit 0, the unit made active just above, where each run's texture
    // is bound.
    glUniform1i(_textureUniform, 0);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(_vertices.size() * sizeof(UiVertex)),
                    _vertices.data());
    // The vertex array keeps its own reference to the buffer for the attributes, so unbinding it
    // here does not affect the draws.
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    size_t first = 0;
    for (const Run& run : _runs) {
        glBindTexture(GL_TEXTURE_2D, run.texture);
        // The last argument is a byte offset into the index buffer: after a run of 3 quads the
        // next starts at 3 * 6 * 4 = 72. The indices count from the start of the vertex buffer, so
        // no base vertex is needed.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.quads * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * 6 * sizeof(std::uint32_t)));
        first += run.quads;
        ++_drawCalls;
    }

    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Blending is switched off again, but the depth, culling and scissor tests stay off and the
    // viewport stays as set above.
    glDisable(GL_BLEND);
}
