#pragma once
// A fresh engine with helpers to build bodies, a ground with an opening and trigger recorders.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Mesh.h"
#include "support/EngineTest.h"

// Records the trigger calls its object receives.
class TriggerLog : public Copyable<TriggerLog> {
public:
    struct Entry {
        bool enter;
        Collider* other;
    };
    void OnTriggerEnter(Collider& other) override { entries.push_back({true, &other}); }
    void OnTriggerExit(Collider& other) override { entries.push_back({false, &other}); }
    int Count(bool enter) const {
        int n = 0;
        for (const Entry& e : entries) n += e.enter == enter ? 1 : 0;
        return n;
    }
    int Enters() const { return Count(true); }
    int Exits() const { return Count(false); }

    std::vector<Entry> entries;
};

// A 6 × 10 ground at y = 0 with a 1 × 1 opening centred on (holeX, holeZ), laid out as the game's
// playgrounds are (vertex 4 × column + row, the quad 5-6-9-10 left out), plus a zero-area triangle at the
// origin as collapsed walls leave one. Rewritten in place after the first call.
inline void WriteGround(Mesh& mesh, float holeX, float holeZ) {
    static const std::vector<int> triangles{
        0,  1, 4,  1,  5, 4, 1,  2, 5,  2,  6, 5,  2,  3,  6,  3,  7,  6,  4,  5,  8,  5,  9,  8,  6, 7,
        10, 7, 11, 10, 8, 9, 12, 9, 13, 12, 9, 10, 13, 10, 14, 13, 10, 11, 14, 11, 15, 14, 16, 17, 18};
    if (mesh.VertexCount() != 19) mesh.SetVertices(std::vector<Vector3>(19));
    const float xs[4] = {0, holeX - 0.5f, holeX + 0.5f, 6};
    const float zs[4] = {0, holeZ - 0.5f, holeZ + 0.5f, 10};
    std::span<Vector3> v = mesh.EditVertices();
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) v[static_cast<size_t>(4 * column + row)] = {xs[column], 0, zs[row]};
    mesh.SetTriangles(triangles);
}

inline GameObject* MakeObject(const std::string& name, Vector3 position, Transform* parent = nullptr) {
    GameObject* object = GameObject::Create(name, parent);
    object->transform().SetPosition(position);
    return object;
}

inline Rigidbody* AddBody(GameObject* object, bool kinematic) {
    auto* body = object->AddComponent<Rigidbody>();
    body->SetIsKinematic(kinematic);
    return body;
}

inline SphereCollider* AddSphereTo(GameObject* object, float radius) {
    auto* sphere = object->AddComponent<SphereCollider>();
    sphere->SetRadius(radius);
    return sphere;
}

inline BoxCollider* AddBoxTo(GameObject* object, Vector3 size, bool trigger = false) {
    auto* box = object->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return box;
}

class PhysicsTest : public EngineTest {
protected:
    // Runs frames until this many more physics steps have been simulated.
    void Steps(int count) {
        const auto target = engine.Clock().stepsSimulated + static_cast<std::uint64_t>(count);
        while (engine.Clock().stepsSimulated < target) engine.Step();
    }
    void Seconds(float seconds) { Steps(static_cast<int>(std::lround(seconds / 0.02f))); }

    MeshCollider* MakeGround(float holeX, float holeZ) {
        groundMesh = std::make_shared<Mesh>();
        WriteGround(*groundMesh, holeX, holeZ);
        GameObject* ground = GameObject::Create("Ground");
        ground->AddComponent<MeshFilter>(groundMesh);
        auto* collider = ground->AddComponent<MeshCollider>();
        collider->SetSharedMesh(groundMesh);
        return collider;
    }

    std::shared_ptr<Mesh> groundMesh;
};
