#pragma once
// Draws the 3D scene into the current GL context, over the whole screen: cleared to the main camera's
// background colour, then every active and enabled MeshRenderer whose object holds a mesh, seen from
// Camera::main() and lit by one directional light plus ambient (Lambert on the mesh's normals), with the
// material's main colour plus its emission colour where "_EMISSION" is on.
//
// Everything below the ground darkens with its depth, to black at fadeDepth under fadeStartY: the hole's
// walls read as a pit and whatever falls in vanishes into the dark. Materials with the keyword
// HoleDarkness::NO_DEPTH_FADE_KEYWORD keep their colour at any depth.
//
// GL work starts at the first Draw, so the system may be created before the context exists; the context
// must be current from then on. Every Draw sets the state it needs (depth test, back-face culling, no
// blending, no scissor or stencil test) and leaves it so; vertex array and program are unbound afterwards.
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

class GlMesh;
class GlMeshCache;
class Material;
class MeshRenderer;

struct SceneLighting {
    Vector3 lightDirection = Vector3{-0.4f, -1.0f, 0.55f}.Normalized();  // the way the light travels
    Color lightColor{0.62f, 0.57f, 0.5f};                                // warm
    Color ambientColor = Color{0.86f, 0.91f, 1.0f} * 0.55f;              // a pale sky
    float fadeStartY = 0;                                                // world height of the ground
    float fadeDepth = 1.0f;  // below fadeStartY, where everything has gone black; 0 switches the fade off
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
};

class Renderer3D final : public EngineSystem {
public:
    Renderer3D();
    ~Renderer3D() override;

    const SceneLighting& Lighting() const { return _lighting; }
    // A light direction of zero length, or a fade that is not finite or has a negative depth, is logged and
    // leaves the old value.
    void SetLighting(const SceneLighting& lighting);

    // Of the last Draw.
    RenderStats LastFrameStats() const { return _stats; }
    // Meshes that have a copy on the GPU.
    int CachedMeshCount() const;

    void Draw() override;

private:
    struct DrawItem {
        const Material* material;
        const GlMesh* mesh;
        Matrix4x4 model;
    };
    struct Program;

    bool EnsureGpu();
    void CollectDrawList();
    void SetFrameUniforms(const Matrix4x4& viewProjection) const;
    // The model matrices of the draw list, in its order, into the instance buffer.
    void UploadInstances();
    // One draw of `count` objects of one mesh, whose matrices start at `first` in the instance buffer.
    void DrawInstances(const GlMesh& mesh, size_t first, size_t count);
    void SetMaterialUniforms(const Material& material) const;

    SceneLighting _lighting;
    RenderStats _stats;
    const int _emissionColorId;
    std::unique_ptr<Program> _program;
    std::unique_ptr<GlMeshCache> _meshes;
    std::vector<DrawItem> _drawList;        // reused every frame
    std::vector<Matrix4x4> _models;         // likewise
    std::vector<MeshRenderer*> _renderers;  // likewise
    bool _gpuFailed = false;
};
