// The ground's per-frame costs: a playground regenerated around the moving hole with its collider refitted
// (one playground, as while dragging; both, as in the stage change), beside the physics step alone and
// beside Bullet's own refitTree for the same playground's triangles.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <memory>
#include <vector>

#include "core/GameController.h"
#include "core/HoleMeshes.h"
#include "ground/GroundGenerator.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/FrameTimer.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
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
        GameObject* sea = GameObject::Create("BackSea");
        generator->backSeaMeshFilter = sea->AddComponent<MeshFilter>(std::make_shared<Mesh>());
        sea->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>("BackSea"));
        generator->holeMesh = HoleMeshes::Wall();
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

double TimerSeconds(std::string_view name) {
    const FrameTimer* timer = FrameTimer::Find(name);
    return timer != nullptr ? timer->Seconds() : 0.0;
}

// First: the playground under the hole only. Changing: both, with the normals recomputed for the second.
// Reports the ground's regeneration and the colliders' update apart from the rest of the step.
void BM_RegenerateWithColliders(benchmark::State& state) {
    GroundScene scene(static_cast<GameController::LevelState>(state.range(0)));
    FrameTimer::SetTiming(true);
    int i = 0;
    const double groundBefore = TimerSeconds("ground"), refitBefore = TimerSeconds("collider refit");
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) scene.Regenerate(i++);
    CountAllocations(state, before);
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ground_us"] = (TimerSeconds("ground") - groundBefore) / iterations * 1e6;
    state.counters["collider_refit_us"] = (TimerSeconds("collider refit") - refitBefore) / iterations * 1e6;
}

// Bullet's own refit of a quantized tree over the first playground's triangles, vertices moved as by the
// hole: what the colliders' update is measured against.
void BM_BulletRefitTree(benchmark::State& state) {
    GroundScene scene(GameController::LevelState::First);
    const Mesh& mesh = *scene.generator->firstGroundMeshFilter->SharedMesh();
    std::vector<Vector3> vertices(mesh.Vertices().begin(), mesh.Vertices().end());
    std::vector<int> triangles(mesh.Triangles().begin(), mesh.Triangles().end());
    btTriangleIndexVertexArray arrays(static_cast<int>(triangles.size() / 3), triangles.data(),
                                      3 * sizeof(int), static_cast<int>(vertices.size()), &vertices[0].x,
                                      sizeof(Vector3));
    Vector3 low = vertices[0], high = vertices[0];
    for (Vector3 v : vertices) {
        low = Vector3::Min(low, v);
        high = Vector3::Max(high, v);
    }
    const btVector3 min(low.x - 1, low.y - 1, low.z - 1), max(high.x + 1, high.y + 1, high.z + 1);
    btBvhTriangleMeshShape shape(&arrays, true, min, max);
    int i = 0;
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        const float shift = i++ % 2 == 0 ? 0.01f : -0.01f;
        for (Vector3& v : vertices) v.x += shift;
        shape.refitTree(min, max);
    }
    CountAllocations(state, before);
    state.counters["triangles"] = static_cast<double>(triangles.size() / 3);
}

void BM_RegenerateMeshOnly(benchmark::State& state) {
    GroundScene scene(static_cast<GameController::LevelState>(state.range(0)));
    FrameTimer::SetTiming(true);
    int i = 0;
    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) {
        scene.hole->SetPosition({2.75f + (i++ % 2 == 0 ? 0.01f : -0.01f), 0, 4});
        GroundGenerator::UpdateGround();
    }
    CountAllocations(state, before);
}

constexpr int FIRST = static_cast<int>(GameController::LevelState::First);
constexpr int CHANGING = static_cast<int>(GameController::LevelState::Changing);

BENCHMARK(BM_PhysicsStepAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletRefitTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegenerateWithColliders)->Arg(FIRST)->Arg(CHANGING)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegenerateMeshOnly)->Arg(FIRST)->Arg(CHANGING)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
