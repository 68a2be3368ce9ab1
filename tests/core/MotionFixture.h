#pragma once
// The moving parts on their own: the hole with its trigger volume and loose bodies in a world without
// gravity, the steering over a scripted pointer on a known screen, and the camera rig with its shake.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/CameraController.h"
#include "core/GameController.h"
#include "core/HoleBehabiour.h"
#include "core/TouchController.h"
#include "platform/engine/GameObject.h"
#include "platform/input/ScriptedPointer.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "support/EngineTest.h"

// Readable positions in failure messages (printing through a stream, so that files that also use the flow
// fixture's printer get no second definition).
[[maybe_unused]] static std::ostream& operator<<(std::ostream& out, const Vector3& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

class MotionFixture : public EngineTest {
protected:
    static constexpr float STEP = 0.02f;
    static inline const Vector3 HOLE_AT{2.75f, 0, 0.6f};

    MotionFixture() {
        Screen::SetResolution(SCREEN_WIDTH, SCREEN_HEIGHT);
        Physics::SetGravity(Vector3::Zero());
    }
    ~MotionFixture() override { Screen::SetResolution(Screen::DEFAULT_WIDTH, Screen::DEFAULT_HEIGHT); }

    // Runs frames until this many more physics steps have been simulated.
    void Steps(int count) {
        const auto target = engine.Clock().stepsSimulated + static_cast<std::uint64_t>(count);
        while (engine.Clock().stepsSimulated < target) engine.Step();
    }

    // Adds a component to a new object with its authored fields set before its creation call runs.
    template <class T, class Author>
    T& Authored(const std::string& name, Author author, Transform* parent = nullptr) {
        GameObject* object = GameObject::Create(name, parent);
        object->SetActive(false);
        T& component = *object->AddComponent<T>();
        author(component);
        object->SetActive(true);
        return component;
    }

    // The hole with a trigger volume of radius 2 around its centre.
    HoleBehabiour& MakeHole(Vector3 at = HOLE_AT) {
        GameObject* object = GameObject::Create("Hole");
        object->transform().SetPosition(at);
        auto* volume = object->AddComponent<SphereCollider>();
        volume->SetRadius(2);
        volume->SetIsTrigger(true);
        return *object->AddComponent<HoleBehabiour>();
    }

    // A resting item: a kinematic body of 1 kg without drag, with a small sphere.
    Rigidbody& MakeItem(Vector3 at) {
        GameObject* object = GameObject::Create("Item");
        object->transform().SetPosition(at);
        auto* body = object->AddComponent<Rigidbody>();
        body->SetIsKinematic(true);
        body->SetAngularDrag(0);
        object->AddComponent<SphereCollider>()->SetRadius(0.05f);
        return *body;
    }

    // Only the state is wanted: kept disabled, the controller never starts a level.
    GameController& MakeGame(GameController::LevelState state) {
        auto& game = *GameObject::Create("Game")->AddComponent<GameController>();
        game.SetEnabled(false);
        game.levelState = state;
        return game;
    }

    static constexpr int SCREEN_WIDTH = 1000;
    static constexpr int SCREEN_HEIGHT = 2000;
};
