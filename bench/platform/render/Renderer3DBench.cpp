// A frame of the 3D renderer at the game's window size: the playground rewritten every frame, the faceted
// sea swelling in the vertex shader, the hole and its floor, borders, and a level's worth of items in two
// shared materials. The time includes the GPU work (glFinish), so under llvmpipe it is the software
// renderer's frame time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/HoleMeshes.h"
#include "core/HoleObject.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Random.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Primitives.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/Renderer3D.h"
#include "support/CountingAllocator.h"
#include "support/gl/FacetedGrid.h"
#include "support/gl/GlTestContext.h"

namespace {

// Each run builds one fixed scene inside a short-lived engine, steps it until buffers have
// settled, then times single steps that each wait for the GPU. The ground mesh and the sea
// material are shared between the objects that draw them and the component that changes them, so
// its edits reach the drawn frame. The context, the offscreen target, the resolution and the
// random seed must all be in place before the scene is built.
constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;
constexpr float PLAYGROUND_WIDTH = 5.5f;
constexpr float PLAYGROUND_LENGTH = 9.5f;

// A grid of quads facing up, the playground's stand-in.
std::shared_ptr<Mesh> Grid(int columns, int rows, float cell) {
    std::vector<Vector3> vertices, normals;
    std::vector<int> triangles;
    for (int x = 0; x <= columns; ++x)
        for (int z = 0; z <= rows; ++z) {
            vertices.push_back({static_cast<float>(x) * cell, 0, static_cast<float>(z) * cell});
            normals.push_back(Vector3::Up());
        }
    for (int x = 0; x < columns; ++x)
        for (int z = 0; z < rows; ++z) {
            // Vertices were pushed column by column, so a step in x skips rows + 1 entries. With
            // 19 rows, x = 1 and z = 2 give a = 22, b = 23, c = 43, d = 42. The order a, b, c
            // makes the edge cross product point up, matching the normals.
            const int a = x * (rows + 1) + z, b = a + 1, c = a + rows + 2, d = a + rows + 1;
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
        }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetTriangles(triangles);
    mesh->SetNormals(normals);
    return mesh;
}

// Rewrites the ground in place and moves the sea's swell on every frame, as the game does.
class Swell final : public Copyable<Swell> {
public:
    // Both pointers must be set before the first frame, since Update dereferences them without a
    // check.
    std::shared_ptr<Mesh> ground;
    std::shared_ptr<Material> sea;
    void Update() override {
        // The heights stay 0, so the picture does not change; the cost of editing the mesh is what
        // each frame pays.
        for (Vector3& v : ground->EditVertices()) v.y = 0;
        // The phase moves by a fixed step per frame, not by elapsed time, so a slow machine draws
        // the same sequence of waves.
        _wave.phase += 0.004f;
        sea->SetWave(_wave);
    }

private:
    VertexWave _wave{.frequency = 0.3f, .height = 0.6f, .sway = 0.6f, .swayDrift = 0.3f};
};

GameObject* Visual(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material, Vector3 position,
                   Vector3 scale = Vector3::One()) {
    GameObject* object = GameObject::Create("Visual");
    object->transform().SetPosition(position);
    object->transform().SetLocalScale(scale);
    object->AddComponent<MeshFilter>(std::move(mesh));
    object->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return object;
}

// Each call makes a new material, so objects share one only when the caller passes the same
// pointer on.
std::shared_ptr<Material> Colored(unsigned rgb) {
    auto material = std::make_shared<Material>();
    material->SetMainColor(Color::FromHex(rgb));
    return material;
}

void BuildScene(int itemCount) {
    GameObject* cameraObject = GameObject::Create("Camera");
    cameraObject->transform().SetPosition({2.75f, 10.3f, -0.7f});
    cameraObject->transform().SetEulerAngles({62, 0, 0});
    cameraObject->AddComponent<Camera>();

    // 11 by 19 cells of 0.5 cover exactly the 5.5 by 9.5 playground.
    auto ground = Grid(11, 19, 0.5f);
    auto sea = gltest::FacetedGrid(10, 30, 1.5f);
    auto* swell = GameObject::Create("Swell")->AddComponent<Swell>();
    Visual(ground, Colored(0xEEF3E6), {0, 0, 0});
    auto seaMaterial = Colored(0x5AA060);
    seaMaterial->EnableKeyword(NO_DEPTH_FADE_KEYWORD);
    swell->ground = ground;
    swell->sea = seaMaterial;
    Visual(sea, seaMaterial, {-4, -1.6f, -8});

    auto holeMaterial = Colored(0x15171F);
    GameObject* hole = Visual(HoleMeshes::Wall(), holeMaterial, {2.75f, 0, 2});
    HoleObject::CreateFloor(hole->transform(), holeMaterial, 0.95f);
    auto borders = Colored(0x9BC53D);
    // A border 0.2 wide centred 0.1 outside the edge has its inner face on the edge: the left one
    // spans -0.2 to 0.
    for (float x : {-0.1f, PLAYGROUND_WIDTH + 0.1f})
        Visual(Primitives::Cube(), borders, {x, 0.17f, PLAYGROUND_LENGTH / 2},
               {0.2f, 0.35f, PLAYGROUND_LENGTH});
    for (float z : {-0.1f, PLAYGROUND_LENGTH + 0.1f})
        Visual(Primitives::Cube(), borders, {PLAYGROUND_WIDTH / 2, 0.17f, z},
               {PLAYGROUND_WIDTH, 0.35f, 0.2f});

    const std::shared_ptr<Mesh> shapes[4] = {Primitives::Cube(), Primitives::Sphere(), Primitives::Cylinder(),
                                             Primitives::Pyramid()};
    auto item = Colored(0x4DB3E6), obstacle = Colored(0xE64D5A);
    for (int i = 0; i < itemCount; ++i) {
        const float s = Random::Range(0.25f, 0.45f);
        // Every eighth object is an obstacle, and since 8 is a multiple of 4 those are all cubes.
        // 150 objects give 19 obstacles and 131 items.
        GameObject* o = Visual(shapes[i % 4], i % 8 == 0 ? obstacle : item,
                               {Random::Range(0.3f, PLAYGROUND_WIDTH - 0.3f), s / 2,
                                Random::Range(0.3f, PLAYGROUND_LENGTH - 0.3f)},
                               {s, s, s});
        o->transform().SetEulerAngles({0, Random::Range(0.0f, 360.0f), 0});
    }
}

void BM_DrawFrame(benchmark::State& state) {
    Debug::SetStderrEnabled(false);
    if (!gltest::MakeContextCurrent()) {
        state.SkipWithError("no GL context can be made here");
        return;
    }
    gltest::OffscreenTarget target(WIDTH, HEIGHT);
    Screen::SetResolution(WIDTH, HEIGHT);
    // Reseeding on each call gives every run the same layout, so results stay comparable.
    Random::InitState(7);
    {
        // The inner scope destroys the engine while the offscreen target still exists.
        Engine engine;
        BuildScene(static_cast<int>(state.range(0)));
        const Renderer3D& renderer = engine.System<Renderer3D>();
        engine.StepFrames(10);  // uploads, vector capacities
        // Finishes the warm-up's GPU work so that the first timed frame does not pay for it.
        glFinish();
        const std::uint64_t allocationsBefore = bench::AllocationCount();
        for (auto _ : state) {
            engine.Step();
            glFinish();
        }
        // This count covers the whole process, GL driver included.
        state.counters["allocs_per_frame"] =
            static_cast<double>(bench::AllocationCount() - allocationsBefore) /
            static_cast<double>(state.iterations());
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["draw_calls"] = renderer.LastFrameStats().drawCalls;
        state.counters["triangles"] = renderer.LastFrameStats().triangles;
    }
    Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT);
}

// Wall time is used because rendering work done on other threads would not show in the main
// thread's CPU time. The run with 0 items is the baseline for the one with 150.
BENCHMARK(BM_DrawFrame)->Arg(0)->Arg(150)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
