// One physics step with 150 dynamic bodies resting on a ground of about 100 vertices whose opening moves
// every step, as while the player drags the hole: the ground mesh is rewritten in place and handed to its
// collider again, then the world steps. Reports the time and the heap allocations per step, Bullet's
// included.
//   mode 0: the ground is not touched (the step alone)
//   mode 1: the ground is refitted (same triangle list, vertices moved)
//   mode 2: the ground is built anew (the triangle list changes every step)
// With no bodies, the figures are those of the ground's update alone (and an empty step).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "support/CountingAllocator.h"

namespace {

constexpr float WIDTH = 5.5f;
constexpr float LENGTH = 9.5f;
constexpr float HALF = 0.5f;  // half the hole's diameter
constexpr int RIM = 24;       // rim vertices around the hole, six per quadrant
constexpr float DEPTH = 1.0f;

// A playground with an opening at the hole: the 4 × 4 grid without the square around the hole, the walls
// (a tube of two rings), and fans from each corner of the square to its quarter of the rim.
// 16 + 2 × 24 + 4 × 7 = 92 vertices, 16 + 48 + 24 = 88 triangles.
class Playground {
public:
    Playground() {
        std::vector<int>& t = _triangles;
        const int grid[48] = {0,  1, 4,  1,  5, 4,  1,  2,  5,  2,  6,  5,  2,  3,  6,  3,
                              7,  6, 4,  5,  8, 5,  9,  8,  6,  7,  10, 7,  11, 10, 8,  9,
                              12, 9, 13, 12, 9, 10, 13, 10, 14, 13, 10, 11, 14, 11, 15, 14};
        t.assign(std::begin(grid), std::end(grid));
        for (int i = 0; i < RIM; ++i) {
            int top = 16 + i, next = 16 + (i + 1) % RIM, bottom = top + RIM, nextBottom = next + RIM;
            t.insert(t.end(), {top, bottom, next, next, bottom, nextBottom});
        }
        const int corners[4] = {5, 9, 10, 6};  // near-left, near-right, far-right, far-left
        for (int q = 0; q < 4; ++q)
            for (int j = 0; j < RIM / 4; ++j) {
                int first = 16 + 2 * RIM + q * (RIM / 4 + 1) + j;
                t.insert(t.end(), {first, first + 1, corners[q]});
            }
        _vertices.resize(16 + 2 * RIM + 4 * (RIM / 4 + 1));
    }

    void Write(Mesh& mesh, float holeX, float holeZ) {
        const float xs[4] = {0, holeX - HALF, holeX + HALF, WIDTH};
        const float zs[4] = {0, holeZ - HALF, holeZ + HALF, LENGTH};
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) _vertices[static_cast<size_t>(4 * c + r)] = {xs[c], 0, zs[r]};
        // The ring starts on the left axis point and runs through near, right and far.
        auto ring = [&](int i) {
            float a = static_cast<float>(i) * 2.0f * 3.14159265f / RIM;
            return Vector3{holeX - HALF * std::cos(a), 0, holeZ - HALF * std::sin(a)};
        };
        for (int i = 0; i < RIM; ++i) {
            _vertices[static_cast<size_t>(16 + i)] = ring(i);
            _vertices[static_cast<size_t>(16 + RIM + i)] = ring(i) - Vector3{0, DEPTH, 0};
        }
        for (int q = 0; q < 4; ++q)
            for (int j = 0; j <= RIM / 4; ++j)
                _vertices[static_cast<size_t>(16 + 2 * RIM + q * (RIM / 4 + 1) + j)] =
                    ring(q * (RIM / 4) + j);
        if (mesh.VertexCount() == static_cast<int>(_vertices.size())) {
            std::span<Vector3> v = mesh.EditVertices();
            std::copy(_vertices.begin(), _vertices.end(), v.begin());
        } else {
            mesh.SetVertices(_vertices);
        }
        mesh.SetTriangles(_triangles);
    }

    // Turns every triangle's corners around, so that the collider cannot refit.
    void Reorder() {
        for (size_t i = 0; i + 2 < _triangles.size(); i += 3) std::swap(_triangles[i], _triangles[i + 1]);
    }

private:
    std::vector<Vector3> _vertices;
    std::vector<int> _triangles;
};

void BM_PhysicsStep(benchmark::State& state) {
    Debug::SetStderrEnabled(false);
    const int mode = static_cast<int>(state.range(0));
    const int bodies = static_cast<int>(state.range(1));
    Engine engine;
    PhysicsWorld& world = engine.System<PhysicsWorld>();

    auto mesh = std::make_shared<Mesh>();
    Playground playground;
    float holeX = WIDTH / 2, holeZ = LENGTH / 2;
    playground.Write(*mesh, holeX, holeZ);
    GameObject* ground = GameObject::Create("ground");
    auto* collider = ground->AddComponent<MeshCollider>();
    collider->SetSharedMesh(mesh);

    // Bodies in rows across the playground, clear of the hole's path.
    int placed = 0;
    for (int row = 0; row < 23 && placed < bodies; ++row)
        for (int column = 0; column < 9 && placed < bodies; ++column) {
            Vector3 at{0.35f + 0.6f * static_cast<float>(column), 0, 0.35f + 0.4f * static_cast<float>(row)};
            if (std::fabs(at.z - LENGTH / 2) < 1.1f) continue;
            GameObject* item = GameObject::Create("item");
            switch (placed % 3) {
                case 0: {
                    auto* box = item->AddComponent<BoxCollider>();
                    box->SetSize({0.3f, 0.3f, 0.3f});
                    at.y = 0.15f;
                    break;
                }
                case 1: {
                    auto* sphere = item->AddComponent<SphereCollider>();
                    sphere->SetRadius(0.15f);
                    at.y = 0.15f;
                    break;
                }
                default: {
                    auto* cylinder = item->AddComponent<CylinderCollider>();
                    cylinder->SetRadius(0.15f);
                    cylinder->SetHeight(0.3f);
                    at.y = 0.15f;
                    break;
                }
            }
            item->transform().SetPosition(at);
            item->AddComponent<Rigidbody>();
            ++placed;
        }

    int step = 0;
    auto stepOnce = [&] {
        if (mode != 0) {
            ++step;
            holeX = WIDTH / 2 + std::sin(static_cast<float>(step) * 0.05f);
            if (mode == 2) playground.Reorder();
            playground.Write(*mesh, holeX, holeZ);
            collider->SetSharedMesh(mesh);
        }
        world.SimulatePhysicsStep(0.02f);
    };
    engine.Step();                             // first-active calls
    for (int i = 0; i < 300; ++i) stepOnce();  // settle; let every array reach its size

    const std::uint64_t before = bench::AllocationCount();
    for (auto _ : state) stepOnce();
    const auto steps = static_cast<double>(state.iterations());
    state.counters["allocs_per_step"] = static_cast<double>(bench::AllocationCount() - before) / steps;
    state.counters["bodies"] = placed;
    state.counters["ground_vertices"] = mesh->VertexCount();
    state.counters["ground_triangles"] = static_cast<double>(mesh->Triangles().size() / 3);
}

BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"mode", "bodies"})
    ->Args({0, 150})
    ->Args({1, 150})
    ->Args({2, 150})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
