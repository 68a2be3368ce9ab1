#pragma once
// Draws the 3D scene into the current GL context, over the whole screen: cleared to the main camera's
// background colour, then every active and enabled MeshRenderer whose object holds a mesh, seen from
// Camera::main() and lit by one directional light plus ambient (Lambert on the mesh's normals), with the
// material's main colour plus its emission colour where "_EMISSION" is on.
//
// Everything below the ground darkens with its depth, to black at fadeDepth under fadeStartY: the hole's
// walls read as a pit and whatever falls in vanishes into the dark. Materials with the keyword
// NO_DEPTH_FADE_KEYWORD keep their colour at any depth (the sea below the level).
//
// Objects whose material has SHADOW_CASTER_KEYWORD cast a soft round shadow on the ground (y = 0), where
// the light would throw the shadow of their centre, sized by their width and fading as they rise or sink: one
// blended draw of a quad instance per caster after everything opaque, so the cost lies in the shadows'
// pixels alone.
//
// A material with a wave (Material::Wave) has the vertices of its meshes moved by that swell in the vertex
// shader, exactly as WaveDisplaced defines it, and its triangles shaded in facets; the meshes stay as they
// were uploaded.
//
// GL work starts at the first Draw, so the system may be created before the context exists; the context
// must be current from then on. Every Draw sets the state it needs (depth test, back-face culling, no
// blending, no scissor or stencil test) and leaves it so; vertex array and program are unbound afterwards.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Math.h"

class GlMesh;
class GlMeshCache;
class Material;
class Mesh;
class MeshRenderer;

// A material with this keyword keeps its colour at any depth.
inline constexpr std::string_view NO_DEPTH_FADE_KEYWORD = "_NO_DEPTH_FADE";
inline constexpr std::string_view SHADOW_CASTER_KEYWORD = "_CASTS_SHADOW";
// A material with this keyword deepens toward the bottom of the screen and brightens toward its top, by
// these factors of its lit colour: a backdrop whose gradient follows whatever colour it is given.
inline constexpr std::string_view SCREEN_GRADIENT_KEYWORD = "_SCREEN_GRADIENT";
inline constexpr float SCREEN_GRADIENT_BOTTOM = 0.72f;
inline constexpr float SCREEN_GRADIENT_TOP = 1.22f;

struct SceneLighting {
    Vector3 lightDirection = Vector3{-0.4f, -1.0f, 0.55f}.Normalized();  // the way the light travels
    Color lightColor{0.62f, 0.57f, 0.5f};                                // warm
    Color ambientColor = Color{0.86f, 0.91f, 1.0f} * 0.55f;              // a pale sky
    float fadeStartY = 0;                                                // world height of the ground
    float fadeDepth = 1.0f;  // below fadeStartY, where everything has gone black; 0 switches the fade off
    float shadowStrength = 0.45f;  // darkness at a shadow's middle, 0 .. 1 (0: no shadows)
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    // Of the draws: one per distinct pair of material and mesh drawn, and the shadows' one.
    int materialMeshPairs = 0;
    int shadowPasses = 0;
};

class Renderer3D final : public EngineSystem {
public:
    Renderer3D();
    ~Renderer3D() override;

    const SceneLighting& Lighting() const { return _lighting; }
    // A light direction of zero length, a fade that is not finite or has a negative depth, or a shadow
    // strength outside 0 .. 1, is logged and leaves the old value.
    void SetLighting(const SceneLighting& lighting);

    // Of the last Draw.
    RenderStats LastFrameStats() const { return _stats; }
    // Meshes that have a copy on the GPU.
    int CachedMeshCount() const;

    FrameSlot Slot() const override { return {FramePhase::Scene3D, 0}; }
    void Run() override { Draw(); }
    void Draw();

private:
    struct DrawItem {
        const Material* material;
        const GlMesh* mesh;
        Matrix4x4 model;
    };
    struct SceneShader;
    struct Program;

    bool EnsureGpu();
    void CollectDrawList();
    // Leaves the shader in use.
    void SetFrameUniforms(const SceneShader& shader, const Matrix4x4& viewProjection) const;
    // The model matrices of the draw list, in its order, then those of the shadows, into the instance buffer;
    // returns the number of shadows.
    size_t UploadInstances();
    void DrawShadows(size_t first, size_t count);
    // One draw of `count` objects of one mesh, whose matrices start at `first` in the instance buffer.
    void DrawInstances(const GlMesh& mesh, size_t first, size_t count);
    // Into the shader in use.
    void SetMaterialUniforms(const SceneShader& shader, const Material& material) const;

    SceneLighting _lighting;
    RenderStats _stats;
    const int _emissionColorId;
    std::unique_ptr<Program> _program;
    std::unique_ptr<GlMeshCache> _meshes;
    std::shared_ptr<Mesh> _shadowQuad;      // a unit square on the ground, facing up
    std::vector<DrawItem> _drawList;        // reused every frame
    std::vector<Matrix4x4> _models;         // likewise
    std::vector<MeshRenderer*> _renderers;  // likewise
    bool _gpuFailed = false;
};
