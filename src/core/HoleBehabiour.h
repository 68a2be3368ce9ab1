#pragma once
// The player's hole: bodies entering its trigger volume are released and pulled in, then pushed down
// through the opening the ground leaves under it.
#include <vector>

#include "platform/engine/Component.h"

class GameObject;
class Rigidbody;
class Transform;

class HoleBehabiour : public Copyable<HoleBehabiour> {
public:
    static inline Ref<HoleBehabiour> instance;

    float absorbForce = 10.0f;
    GameObject* aroundHoleMeshObject = nullptr;  // authored
    // In order of entry; a body with several colliders appears once per collider inside.
    std::vector<Ref<Rigidbody>> activeCollisions;
    float sqrHoleRadius = 0.25f;

    // Without a hole in the scene: an error, and the placement of a stand-in object outside the scene.
    static ::Transform& Transform();
    static void EnableAroundHoleMesh();
    static void DisableAroundHoleMesh();

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
    void FixedUpdate() override;

private:
    static void SetAroundHoleMeshActive(bool active, const char* caller);
};
