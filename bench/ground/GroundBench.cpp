// The ground's per-frame costs: a playground regenerated around the moving hole with its collider refitted
// (one playground, as while dragging; both, as in the stage change), beside the physics step alone; and one
// step of the sea's waves.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/GameController.h"
#include "ground/GroundGenerator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Mesh.h"
#include "platform/render/Primitives.h"
#include "support/CountingAllocator.h"

namespace {

constexpr float FIXED_STEP = 0.02f;

// The generator's scene as the game builds it, with a game controller that only answers the state.
struct GroundScene {
    explicit GroundScene(GameController::LevelState state) {
        Debug::SetStderrEnabled(false);
        hole = &GameObject::Create("Hole")->transform();
        GameObject* object = GameObject::Create("GroundGenerator");
        object->SetActive(false);
        generator = object->AddComponent<GroundGenerator>();
        generator->firstGroundMeshFilter = Ground("FirstGround", generator->firstGroundMeshCollider);
        generator->secondGroundMeshFilter = Ground("SecondGround", generator->secondGroundMeshCollider);
        generator->connectingPathMeshFilter = Ground("ConnectingPath", generator->connectingPathMeshCollider);
        generator->backSeaMeshFilter =
            GameObject::Create("BackSea")->AddComponent<MeshFilter>(std::make_shared<Mesh>());
        generator->holeMesh = Primitives::HoleWall();
        generator->holeTransform = hole;
        object->SetActive(true);
        auto* game = GameObject::Create("Game")->AddComponent<GameController>();
        game->SetEnabled(false);
        game->levelState = state;
        GroundGenerator::InitPlayground();
        // Builds the colliders' shapes and lets the containers reach their working sizes.
        for (int i = 0; i < 4; ++i) Regenerate(i);
    }

    static MeshFilter* Ground(const char* name, MeshCollider*& collider) {
        GameObject* object = GameObject::Create(name);
        collider = object->AddComponent<MeshCollider>();
        return object->AddComponent<MeshFilter>(std::make_shared<Mesh>());
    }

    // The hole moves a little each time, as under a dragging finger.
    void Regenerate(int i) {
        hole->SetPosition({2.75f + (i % 2 == 0 ? 0.01f : -0.01f), 0, 4});
        GroundGenerator::UpdateGround();
        physics.SimulatePhysicsStep(FIXED_STEP);
    }

    Engine engine;
    PhysicsWorld& physics = engine.System<PhysicsWorld>();
    Transform* hole = nullptr;
    GroundGenerator* generator = nullptr;
};

void CountAllocations(benchmark::State& state, std::uint64_t before) {
    state.counters["allocs_per_call"] =
        static_cast<double>(bench::AllocationCount() - before) / static_cast<double>(state.iterations());
}

void BM_PhysicsStepAlone(benchmark::State& state) {
    GroundScene scene(GameController::LevelState::First);
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) scene.physics.SimulatePhysicsStep(FIXED_STEP);
    CountAllocations(state, before);
}

// First: the playground under the hole only. Changing: both, with the normals recomputed for the second.
void BM_RegenerateWithColliders(benchmark::State& state) {
    GroundScene scene(static_cast<GameController::LevelState>(state.range(0)));
    int i = 0;
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) scene.Regenerate(i++);
    CountAllocations(state, before);
}

void BM_RegenerateMeshOnly(benchmark::State& state) {
    GroundScene scene(static_cast<GameController::LevelState>(state.range(0)));
    int i = 0;
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        scene.hole->SetPosition({2.75f + (i++ % 2 == 0 ? 0.01f : -0.01f), 0, 4});
        GroundGenerator::UpdateGround();
    }
    CountAllocations(state, before);
}

void BM_SeaStep(benchmark::State& state) {
    GroundScene scene(GameController::LevelState::First);
    float offset = 0;
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) scene.generator->GenerateBackSea(offset += 0.005f);
    CountAllocations(state, before);
    state.counters["vertices"] = static_cast<double>(scene.generator->initialVertsPos.size());
}

constexpr int FIRST = static_cast<int>(GameController::LevelState::First);
constexpr int CHANGING = static_cast<int>(GameController::LevelState::Changing);

BENCHMARK(BM_PhysicsStepAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegenerateWithColliders)->Arg(FIRST)->Arg(CHANGING)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegenerateMeshOnly)->Arg(FIRST)->Arg(CHANGING)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeaStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
