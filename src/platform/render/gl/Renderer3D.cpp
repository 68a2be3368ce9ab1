#include "platform/render/gl/Renderer3D.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/render/Camera.h"
#include "platform/render/HoleDarkness.h"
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

constexpr std::string_view VERTEX_BODY = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
out vec3 vNormal;
out float vWorldY;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vNormal = uNormalMatrix * aNormal;
    vWorldY = world.y;
    gl_Position = uViewProjection * world;
}
)";

// uFade: x is the height where darkening starts, y one over the depth at which it is complete (0: none).
// The fade is squared, so the wall just under the rim keeps some colour (the rim reads) and the dark comes
// well before the fade depth.
constexpr std::string_view FRAGMENT_BODY = R"(
precision highp float;
in vec3 vNormal;
in float vWorldY;
uniform vec3 uColor;
uniform vec3 uEmission;
uniform float uFades;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec2 uFade;
out vec4 fragColor;
void main() {
    float len = length(vNormal);
    vec3 n = len > 1e-6 ? vNormal / len : vec3(0.0);
    float diffuse = max(dot(n, uToLight), 0.0);
    vec3 lit = uColor * (uAmbient + uLightColor * diffuse) + uEmission;
    float light = clamp(1.0 - max(uFade.x - vWorldY, 0.0) * uFade.y, 0.0, 1.0);
    fragColor = vec4(lit * mix(1.0, light * light, uFades), 1.0);
}
)";

// The inverse transpose of the model's linear part, up to a positive factor for every transform that does not
// mirror (the shader normalises): its cofactor matrix. Squashed objects keep the normals that survive.
void NormalMatrix(const Matrix4x4& model, float out[9]) {
    const Vector3 a{model.m[0], model.m[1], model.m[2]};
    const Vector3 b{model.m[4], model.m[5], model.m[6]};
    const Vector3 c{model.m[8], model.m[9], model.m[10]};
    const Vector3 columns[3] = {Vector3::Cross(b, c), Vector3::Cross(c, a), Vector3::Cross(a, b)};
    for (int i = 0; i < 3; ++i) {
        out[3 * i] = columns[i].x;
        out[3 * i + 1] = columns[i].y;
        out[3 * i + 2] = columns[i].z;
    }
}

void SetColor(GLint location, Color c) {
    glUniform3f(location, c.r, c.g, c.b);
}

}  // namespace

// The scene shader and where its uniforms are.
struct Renderer3D::Program {
    GlProgram gl;
    GLint viewProjection = -1, model = -1, normalMatrix = -1;
    GLint color = -1, emission = -1, fades = -1;
    GLint toLight = -1, lightColor = -1, ambient = -1, fade = -1;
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
    _lighting = accepted;
}

int Renderer3D::CachedMeshCount() const {
    return _meshes != nullptr ? _meshes->Count() : 0;
}

bool Renderer3D::EnsureGpu() {
    if (_program != nullptr) return true;
    if (_gpuFailed) return false;
    auto p = std::make_unique<Program>();
    if (!p->gl.Build("the scene shader", VERTEX_BODY, FRAGMENT_BODY)) {
        Debug::LogError("Renderer3D: without its shader the 3D scene is not drawn");
        _gpuFailed = true;
        return false;
    }
    p->viewProjection = p->gl.Uniform("uViewProjection");
    p->model = p->gl.Uniform("uModel");
    p->normalMatrix = p->gl.Uniform("uNormalMatrix");
    p->color = p->gl.Uniform("uColor");
    p->emission = p->gl.Uniform("uEmission");
    p->fades = p->gl.Uniform("uFades");
    p->toLight = p->gl.Uniform("uToLight");
    p->lightColor = p->gl.Uniform("uLightColor");
    p->ambient = p->gl.Uniform("uAmbient");
    p->fade = p->gl.Uniform("uFade");
    _program = std::move(p);
    _meshes = std::make_unique<GlMeshCache>();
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
    glUseProgram(_program->gl.Id());
    // The constant normal of meshes without normals: unlit but for the ambient light.
    glVertexAttrib3f(GlMesh::NORMAL_ATTRIBUTE, 0, 0, 0);
    SetFrameUniforms(camera->ProjectionMatrix() * camera->WorldToCameraMatrix());

    const Material* material = nullptr;
    const GlMesh* mesh = nullptr;
    float normalMatrix[9];
    for (const DrawItem& item : _drawList) {
        if (item.material != material) {
            material = item.material;
            SetMaterialUniforms(*material);
        }
        if (item.mesh != mesh) {
            mesh = item.mesh;
            mesh->Bind();
        }
        glUniformMatrix4fv(_program->model, 1, GL_FALSE, item.model.m);
        NormalMatrix(item.model, normalMatrix);
        glUniformMatrix3fv(_program->normalMatrix, 1, GL_FALSE, normalMatrix);
        glDrawElements(GL_TRIANGLES, mesh->IndexCount(), GL_UNSIGNED_INT, nullptr);
        ++_stats.drawCalls;
        _stats.triangles += mesh->IndexCount() / 3;
    }
    glBindVertexArray(0);
    glUseProgram(0);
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

void Renderer3D::SetFrameUniforms(const Matrix4x4& viewProjection) const {
    const Program& u = *_program;
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, viewProjection.m);
    const Vector3 toLight = -_lighting.lightDirection;
    glUniform3f(u.toLight, toLight.x, toLight.y, toLight.z);
    SetColor(u.lightColor, _lighting.lightColor);
    SetColor(u.ambient, _lighting.ambientColor);
    glUniform2f(u.fade, _lighting.fadeStartY, _lighting.fadeDepth > 0 ? 1.0f / _lighting.fadeDepth : 0.0f);
}

void Renderer3D::SetMaterialUniforms(const Material& material) const {
    const Program& u = *_program;
    SetColor(u.color, material.MainColor());
    SetColor(u.emission, material.IsKeywordEnabled(EMISSION_KEYWORD) ? material.GetColor(_emissionColorId)
                                                                     : Color::Black());
    glUniform1f(u.fades, material.IsKeywordEnabled(HoleDarkness::NO_DEPTH_FADE_KEYWORD) ? 0.0f : 1.0f);
}
