#include "platform/render/gl/Renderer3D.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/GlMesh.h"
#include "platform/render/gl/GlMeshCache.h"
#include "platform/render/gl/GlProgram.h"

namespace {

constexpr std::string_view EMISSION_KEYWORD = "_EMISSION";

// Every object of one mesh and material is one instance of a single draw; its model matrix comes per
// instance. The normals turn by the cofactor matrix of the model's linear part: the inverse transpose up to
// a positive factor for every transform that does not mirror (the fragment shader normalises), so squashed
// objects keep the normals that survive.
constexpr GLuint MODEL_ATTRIBUTE = 2;  // and the three after it, a column each
static_assert(sizeof(Matrix4x4) == 16 * sizeof(GLfloat));
// The shader is built twice: as it stands, and after WavedPrelude for the materials with a swell
// (VertexWave), which moves the vertices in the mesh's own coordinates before the model matrix: the same
// Perlin noise as Mathf::PerlinNoise and the same passes as WaveDisplaced. Two builds rather than a branch,
// so that nothing else pays for the noise (a software renderer runs both sides of a branch).
constexpr std::string_view VERTEX_BODY = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec3 vWorld;
out vec2 vLocal;
#ifdef WAVED
uniform vec4 uWave;  // frequency, height, sway, sway drift
uniform float uWavePhase;
int Hash(int i) {
    i &= 255;
    return PERMUTATION[i];
}
float Fade(float t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}
// The eight directions of Mathf::PerlinNoise: (+-1, +-1) for 0-3, (+-1, 0) for 4 and 5, (0, +-1) for 6, 7.
float Gradient(int hash, float x, float y) {
    int h = hash & 7;
    float odd = (h & 1) == 0 ? 1.0 : -1.0;
    float gx = h < 6 ? odd : 0.0;
    float gy = h < 4 ? ((h & 2) == 0 ? 1.0 : -1.0) : (h < 6 ? 0.0 : odd);
    return gx * x + gy * y;
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
float PerlinNoise(float x, float y) {
    float fx = floor(x), fy = floor(y);
    int xi = int(fx), yi = int(fy);
    float dx = x - fx, dy = y - fy;
    float u = Fade(dx), v = Fade(dy);
    int a = Hash(xi), b = Hash(xi + 1);
    int aa = Hash(a + yi), ab = Hash(a + yi + 1);
    int ba = Hash(b + yi), bb = Hash(b + yi + 1);
    float bottom = Lerp(Gradient(aa, dx, dy), Gradient(ba, dx - 1.0, dy), u);
    float top = Lerp(Gradient(ab, dx, dy - 1.0), Gradient(bb, dx - 1.0, dy - 1.0), u);
    return clamp(Lerp(bottom, top, v) * 0.5 + 0.5, 0.0, 1.0);
}
float SwayAt(vec2 p) {
    float drift = uWavePhase * uWave.w;
    return PerlinNoise(p.x * uWave.x - drift, p.y * uWave.x - drift) * uWave.z;
}
vec3 Waved(vec3 rest) {
    vec2 p = rest.xz;
    for (int pass = 1; pass < SWAY_PASSES; ++pass) {
        float sway = SwayAt(p);
        p = vec2(rest.x + sway, rest.z - sway);
    }
    float sway = SwayAt(p);
    float lift = PerlinNoise(p.x * uWave.x + uWavePhase, p.y * uWave.x + uWavePhase) * uWave.y;
    return vec3(rest.x + sway, rest.y + lift, rest.z - sway);
}
#else
vec3 Waved(vec3 rest) {
    return rest;
}
#endif
void main() {
    vec4 world = aModel * vec4(Waved(aPosition), 1.0);
    vLocal = aPosition.xz;
    vec3 a = aModel[0].xyz, b = aModel[1].xyz, c = aModel[2].xyz;
    vNormal = mat3(cross(b, c), cross(c, a), cross(a, b)) * aNormal;
    vWorld = world.xyz;
    gl_Position = uViewProjection * world;
}
)";

// uFade: x is the height where darkening starts, y one over the depth at which it is complete (0: none).
// The fade is squared, so the wall just under the rim keeps some colour (the rim reads) and the dark comes
// well before the fade depth. A waved mesh takes each triangle's normal from the plane its moved vertices
// span: the screen derivatives of the world position lie in that plane, and their cross product, in this
// order for our left-handed world, points to the viewer, who sees only front faces.
constexpr std::string_view FRAGMENT_BODY = R"(
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vLocal;
uniform float uShadow;  // the darkness at a shadow quad's middle; 0 for everything lit
uniform vec2 uScreenShade;  // x: the factor at the bottom of the screen, y: at the top (1, 1: none)
uniform float uScreenHeight;
uniform vec3 uColor;
uniform vec3 uEmission;
uniform float uFades;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec2 uFade;
out vec4 fragColor;
void main() {
    if (uShadow > 0.0) {
        // Even under the object, then soft out to nothing at the quad's inscribed circle.
        float edge = 1.0 - smoothstep(0.18, 0.5, length(vLocal));
        fragColor = vec4(0.0, 0.0, 0.0, uShadow * edge);
        return;
    }
#ifdef WAVED
    vec3 facet = cross(dFdy(vWorld), dFdx(vWorld));
    float len = length(facet);
    vec3 n = len > 0.0 ? facet / len : vec3(0.0);
#else
    float len = length(vNormal);
    vec3 n = len > 1e-6 ? vNormal / len : vec3(0.0);
#endif
    float diffuse = max(dot(n, uToLight), 0.0);
    vec3 lit = uColor * (uAmbient + uLightColor * diffuse) + uEmission;
    float light = clamp(1.0 - max(uFade.x - vWorld.y, 0.0) * uFade.y, 0.0, 1.0);
    lit *= mix(uScreenShade.x, uScreenShade.y, clamp(gl_FragCoord.y / uScreenHeight, 0.0, 1.0));
    fragColor = vec4(lit * mix(1.0, light * light, uFades), 1.0);
}
)";

// WAVED defined, with the passes and the noise's permutation table as constants.
std::string WavedPrelude() {
    std::string prelude = "#define WAVED\n#define SWAY_PASSES " + std::to_string(VertexWave::SWAY_PASSES) +
                          "\nconst int PERMUTATION[256] = int[256](";
    for (unsigned char entry : Mathf::PerlinPermutation()) prelude += std::to_string(entry) + ",";
    prelude.back() = ')';
    return prelude + ";\n";
}

// A unit square at y = 0, wound clockwise seen from above.
std::shared_ptr<Mesh> ShadowQuad() {
    auto mesh = std::make_shared<Mesh>();
    const Vector3 corners[] = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
    const int triangles[] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(corners);
    mesh->SetTriangles(triangles);
    mesh->RecalculateBounds();
    return mesh;
}

// Where the light throws the shadow of an object with this model matrix: a soft square on the ground, as
// wide as the object plus a blur that grows with its height, under the point where the ray through its
// centre meets the ground. None for an object below the ground (in the hole) or high above it.
std::optional<Matrix4x4> ShadowOf(const Matrix4x4& model, Vector3 lightDirection) {
    constexpr float GROUND_LIFT = 0.004f;  // above the ground, so depth tests keep it in front
    constexpr float MAX_HEIGHT = 3.0f;
    const Vector3 centre{model.At(0, 3), model.At(1, 3), model.At(2, 3)};
    if (centre.y <= 0.02f || centre.y > MAX_HEIGHT || lightDirection.y >= -0.1f) return std::nullopt;
    const float width = std::max(Vector3{model.At(0, 0), model.At(1, 0), model.At(2, 0)}.Magnitude(),
                                 Vector3{model.At(0, 2), model.At(1, 2), model.At(2, 2)}.Magnitude());
    const float along = centre.y / -lightDirection.y;
    const float size = width * 1.9f + centre.y * 0.5f;
    return Matrix4x4::TRS(
        {centre.x + lightDirection.x * along, GROUND_LIFT, centre.z + lightDirection.z * along},
        Quaternion::Identity(), {size, 1, size});
}

void SetColor(GLint location, Color c) {
    glUniform3f(location, c.r, c.g, c.b);
}

}  // namespace

// One build of the scene shader and where its uniforms are.
struct Renderer3D::SceneShader {
    // False when it does not build (logged).
    bool Build(std::string_view name, std::string_view prelude) {
        const std::string vertex = std::string(prelude) + std::string(VERTEX_BODY);
        const std::string fragment = std::string(prelude) + std::string(FRAGMENT_BODY);
        if (!gl.Build(name, vertex, fragment)) return false;
        viewProjection = gl.Uniform("uViewProjection");
        color = gl.Uniform("uColor");
        emission = gl.Uniform("uEmission");
        fades = gl.Uniform("uFades");
        toLight = gl.Uniform("uToLight");
        lightColor = gl.Uniform("uLightColor");
        ambient = gl.Uniform("uAmbient");
        fade = gl.Uniform("uFade");
        shadow = gl.Uniform("uShadow");
        screenShade = gl.Uniform("uScreenShade");
        screenHeight = gl.Uniform("uScreenHeight");
        wave = gl.Uniform("uWave");
        wavePhase = gl.Uniform("uWavePhase");
        return true;
    }

    GlProgram gl;
    GLint viewProjection = -1;
    GLint color = -1, emission = -1, fades = -1;
    GLint toLight = -1, lightColor = -1, ambient = -1, fade = -1, shadow = -1;
    GLint screenShade = -1, screenHeight = -1;
    GLint wave = -1, wavePhase = -1;
};

// The scene shader's two builds and the buffer of the frame's model matrices.
struct Renderer3D::Program {
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program() {
        if (instances != 0) glDeleteBuffers(1, &instances);
    }

    SceneShader flat, waved;
    GLuint instances = 0;             // the model matrices of the frame's objects, in drawing order
    GLsizeiptr instanceCapacity = 0;  // bytes
};

Renderer3D::Renderer3D() : _emissionColorId(Shader::PropertyToID("_EmissionColor")) {}

Renderer3D::~Renderer3D() = default;

void Renderer3D::SetLighting(const SceneLighting& lighting) {
    SceneLighting accepted = lighting;
    accepted.lightDirection = lighting.lightDirection.Normalized();
    if (accepted.lightDirection == Vector3::Zero()) {
        Debug::LogWarning("Renderer3D: a light direction needs a length; keeping the old one");
        accepted.lightDirection = _lighting.lightDirection;
    }
    if (!std::isfinite(lighting.fadeStartY) || !std::isfinite(lighting.fadeDepth) || lighting.fadeDepth < 0) {
        Debug::LogWarning("Renderer3D: ignoring the fade from " + std::to_string(lighting.fadeStartY) +
                          " down by " + std::to_string(lighting.fadeDepth) +
                          ", it needs a depth of 0 or more");
        accepted.fadeStartY = _lighting.fadeStartY;
        accepted.fadeDepth = _lighting.fadeDepth;
    }
    if (!(lighting.shadowStrength >= 0 && lighting.shadowStrength <= 1)) {
        Debug::LogWarning("Renderer3D: ignoring a shadow strength of " +
                          std::to_string(lighting.shadowStrength) + ", it lies in 0 .. 1");
        accepted.shadowStrength = _lighting.shadowStrength;
    }
    _lighting = accepted;
}

int Renderer3D::CachedMeshCount() const {
    return _meshes != nullptr ? _meshes->Count() : 0;
}

bool Renderer3D::EnsureGpu() {
    if (_program != nullptr) return true;
    if (_gpuFailed) return false;
    auto p = std::make_unique<Program>();
    if (!p->flat.Build("the scene shader", "") || !p->waved.Build("the waved scene shader", WavedPrelude())) {
        Debug::LogError("Renderer3D: without its shader the 3D scene is not drawn");
        _gpuFailed = true;
        return false;
    }
    glGenBuffers(1, &p->instances);
    _program = std::move(p);
    _meshes = std::make_unique<GlMeshCache>();
    _shadowQuad = ShadowQuad();
    return true;
}

void Renderer3D::Draw() {
    _stats = {};
    if (!EnsureGpu()) return;

    Camera* camera = Camera::main();
    glViewport(0, 0, Screen::Width(), Screen::Height());
    // Whatever drew last (the interface) may have left these on; clearing obeys them.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const Color background = camera != nullptr ? camera->BackgroundColor() : Color::Black();
    glClearColor(background.r, background.g, background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    _meshes->EvictDead();
    if (camera == nullptr) return;
    CollectDrawList();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    // Our triangles are wound clockwise seen from the front.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    // The constant normal of meshes without normals: unlit but for the ambient light.
    glVertexAttrib3f(GlMesh::NORMAL_ATTRIBUTE, 0, 0, 0);
    const Matrix4x4 viewProjection = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
    for (const SceneShader* shader : {&_program->flat, &_program->waved})
        SetFrameUniforms(*shader, viewProjection);

    const size_t shadows = UploadInstances();
    const Material* material = nullptr;
    const SceneShader* shader = nullptr;
    for (size_t first = 0; first < _drawList.size();) {
        const DrawItem& item = _drawList[first];
        size_t end = first + 1;
        while (end < _drawList.size() && _drawList[end].material == item.material &&
               _drawList[end].mesh == item.mesh)
            ++end;
        if (item.material != material) {
            material = item.material;
            const SceneShader& next = material->Wave() ? _program->waved : _program->flat;
            if (&next != shader) {
                shader = &next;
                glUseProgram(shader->gl.Id());
            }
            SetMaterialUniforms(*shader, *material);
        }
        DrawInstances(*item.mesh, first, end - first);
        ++_stats.materialMeshPairs;
        first = end;
    }
    DrawShadows(_drawList.size(), shadows);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
}

size_t Renderer3D::UploadInstances() {
    _models.clear();
    for (const DrawItem& item : _drawList) _models.push_back(item.model);
    if (_lighting.shadowStrength > 0) {
        for (const DrawItem& item : _drawList)
            if (item.material->IsKeywordEnabled(SHADOW_CASTER_KEYWORD))
                if (std::optional<Matrix4x4> shadow = ShadowOf(item.model, _lighting.lightDirection))
                    _models.push_back(*shadow);
    }
    const auto bytes = static_cast<GLsizeiptr>(_models.size() * sizeof(Matrix4x4));
    glBindBuffer(GL_ARRAY_BUFFER, _program->instances);
    if (bytes > _program->instanceCapacity) {
        glBufferData(GL_ARRAY_BUFFER, bytes, _models.data(), GL_DYNAMIC_DRAW);
        _program->instanceCapacity = bytes;
    } else if (bytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, _models.data());
    }
    return _models.size() - _drawList.size();
}

void Renderer3D::DrawShadows(size_t first, size_t count) {
    if (count == 0) return;
    const GlMesh* quad = _meshes->Prepare(_shadowQuad);
    if (quad == nullptr) return;
    // Over the ground and under whatever stands in front of it; they darken what lies below, and leave the
    // depth as it was.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    const SceneShader& flat = _program->flat;
    glUseProgram(flat.gl.Id());
    glUniform1f(flat.shadow, _lighting.shadowStrength);
    DrawInstances(*quad, first, count);
    ++_stats.shadowPasses;
    glUniform1f(flat.shadow, 0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer3D::DrawInstances(const GlMesh& mesh, size_t first, size_t count) {
    mesh.Bind();
    // The instance columns are part of the mesh's vertex array: point them at this group's matrices.
    glBindBuffer(GL_ARRAY_BUFFER, _program->instances);
    for (GLuint column = 0; column < 4; ++column) {
        const auto offset = static_cast<GLintptr>(first * sizeof(Matrix4x4) + column * 4 * sizeof(float));
        glVertexAttribPointer(MODEL_ATTRIBUTE + column, 4, GL_FLOAT, GL_FALSE, sizeof(Matrix4x4),
                              reinterpret_cast<const void*>(offset));
        glEnableVertexAttribArray(MODEL_ATTRIBUTE + column);
        glVertexAttribDivisor(MODEL_ATTRIBUTE + column, 1);
    }
    glDrawElementsInstanced(GL_TRIANGLES, mesh.IndexCount(), GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
    ++_stats.drawCalls;
    _stats.triangles += mesh.IndexCount() / 3 * static_cast<int>(count);
}

void Renderer3D::CollectDrawList() {
    _drawList.clear();
    Engine::Current().FindObjectsOfType(_renderers);
    for (MeshRenderer* renderer : _renderers) {
        const Material* material = renderer->SharedMaterial().get();
        const MeshFilter* filter = renderer->Filter();
        if (material == nullptr || filter == nullptr || filter->SharedMesh() == nullptr) continue;
        const GlMesh* mesh = _meshes->Prepare(filter->SharedMesh());
        if (mesh == nullptr || mesh->IndexCount() == 0) continue;
        _drawList.push_back({material, mesh, renderer->transform().LocalToWorldMatrix()});
    }
    // Grouped by material, then mesh, so each group sets its material and binds its mesh once.
    std::sort(_drawList.begin(), _drawList.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.material != b.material) return std::less<>{}(a.material, b.material);
        return std::less<>{}(a.mesh, b.mesh);
    });
}

void Renderer3D::SetFrameUniforms(const SceneShader& u, const Matrix4x4& viewProjection) const {
    glUseProgram(u.gl.Id());
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, viewProjection.m);
    const Vector3 toLight = -_lighting.lightDirection;
    glUniform3f(u.toLight, toLight.x, toLight.y, toLight.z);
    SetColor(u.lightColor, _lighting.lightColor);
    SetColor(u.ambient, _lighting.ambientColor);
    glUniform2f(u.fade, _lighting.fadeStartY, _lighting.fadeDepth > 0 ? 1.0f / _lighting.fadeDepth : 0.0f);
    glUniform1f(u.screenHeight, static_cast<float>(std::max(1, Screen::Height())));
}

void Renderer3D::SetMaterialUniforms(const SceneShader& u, const Material& material) const {
    SetColor(u.color, material.MainColor());
    SetColor(u.emission, material.IsKeywordEnabled(EMISSION_KEYWORD) ? material.GetColor(_emissionColorId)
                                                                     : Color::Black());
    glUniform1f(u.fades, material.IsKeywordEnabled(NO_DEPTH_FADE_KEYWORD) ? 0.0f : 1.0f);
    const bool shaded = material.IsKeywordEnabled(SCREEN_GRADIENT_KEYWORD);
    glUniform2f(u.screenShade, shaded ? SCREEN_GRADIENT_BOTTOM : 1.0f, shaded ? SCREEN_GRADIENT_TOP : 1.0f);
    if (const std::optional<VertexWave>& wave = material.Wave()) {
        glUniform4f(u.wave, wave->frequency, wave->height, wave->sway, wave->swayDrift);
        glUniform1f(u.wavePhase, wave->phase);
    }
}
