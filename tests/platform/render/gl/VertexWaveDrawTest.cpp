// The renderer's swell against its definition on the CPU: a waved mesh must look like the same mesh moved by
// WaveDisplaced and shaded by its triangles, on desktop GL and on GL ES.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Screen.h"
#include "platform/render/VertexWave.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/Renderer3D.h"
#include "support/gl/FacetedGrid.h"
#include "support/gl/GlTestContext.h"

namespace {

constexpr int SIZE = 128;

// Pixels where some channel differs by more than `levels` of 255.
int Differing(const gltest::Pixels& a, const gltest::Pixels& b, int levels) {
    int count = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > levels) {
                ++count;
                break;
            }
    return count;
}

class VertexWaveDrawTest : public ::testing::TestWithParam<gltest::GlApi> {
protected:
    void SetUp() override {
        if (!gltest::MakeContextCurrent(GetParam())) GTEST_SKIP() << "no such GL context can be made here";
        target = std::make_unique<gltest::OffscreenTarget>(SIZE, SIZE);
        ASSERT_TRUE(target->Complete());
        Screen::SetResolution(SIZE, SIZE);
        engine = std::make_unique<Engine>();
        renderer = &engine->System<Renderer3D>();
        GameObject* camera = GameObject::Create("Camera");
        camera->transform().SetPosition({0, 7, -6});
        camera->transform().SetEulerAngles({45, 0, 0});
        camera->AddComponent<Camera>();
    }
    // The engine's GL objects go while their context is still current; then the other tests' context is
    // made current again.
    void TearDown() override {
        engine.reset();
        target.reset();
        Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
        gltest::MakeContextCurrent();
    }

    gltest::Pixels Render() {
        engine->StepFrames(1);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return target->Read();
    }

    LogCapture log;
    std::unique_ptr<gltest::OffscreenTarget> target;
    std::unique_ptr<Engine> engine;
    Renderer3D* renderer = nullptr;
};

TEST_P(VertexWaveDrawTest, AWavedMeshLooksLikeTheMeshMovedByWaveDisplaced) {
    const std::shared_ptr<Mesh> patch = gltest::FacetedGrid(12, 12, 0.8f);
    const std::vector<Vector3> rest(patch->Vertices().begin(), patch->Vertices().end());
    auto material = std::make_shared<Material>();
    material->SetMainColor({0.9f, 0.8f, 0.7f});
    const VertexWave wave{.frequency = 0.3f, .height = 0.6f, .sway = 0.6f, .swayDrift = 0.3f, .phase = 1.7f};
    material->SetWave(wave);
    // Moved and turned, so that a swell computed anywhere but in the mesh's own coordinates shows.
    GameObject* object = GameObject::Create("Patch");
    object->transform().SetPosition({-4, -0.5f, -1});
    object->transform().SetEulerAngles({0, 20, 0});
    object->AddComponent<MeshFilter>(patch);
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(material);

    const gltest::Pixels waved = Render();
    EXPECT_EQ(renderer->LastFrameStats().drawCalls, 1);

    material->SetWave(std::nullopt);
    std::span<Vector3> vertices = patch->EditVertices();
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = WaveDisplaced(rest[i], wave);
    patch->RecalculateNormals();
    const gltest::Pixels moved = Render();

    patch->SetVertices(rest);
    patch->RecalculateNormals();
    const gltest::Pixels flat = Render();

    EXPECT_TRUE(log.Lines().empty());
    // Rounding may move a facet's edge by a pixel here and there, and a shade by a level or two.
    EXPECT_LE(Differing(waved, moved, 2), SIZE * SIZE / 200);
    // The swell itself changes much of the picture, so the agreement says something.
    EXPECT_GE(Differing(moved, flat, 10), SIZE * SIZE / 5);
}

INSTANTIATE_TEST_SUITE_P(OnEveryApi, VertexWaveDrawTest,
                         ::testing::Values(gltest::GlApi::Core33, gltest::GlApi::Es30), [](const auto& api) {
                             return api.param == gltest::GlApi::Es30 ? "Es30" : "Core33";
                         });

}  // namespace
