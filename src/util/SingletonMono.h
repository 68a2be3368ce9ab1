#pragma once
// Base of the long-lived managers: one instance of T for the whole run, found or created on first access
// and kept across scene loads. Derive as `class AdNetworksManager : public SingletonMono<AdNetworksManager>`.
#include <cstdint>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "util/TypeName.h"

template <class T>
class SingletonMono : public Component {
public:
    // The registered instance; found or created when absent. Absent only in the frame in which an instance
    // of T was destroyed, so that shutdown code cannot bring it back.
    static T* instance() {
        if (_instance == nullptr) InitInstance();
        return _instance.Get();
    }

    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }

protected:
    // The derived class's one-time set-up; runs for the registered instance only.
    virtual void AwakeSingleton() {}

    void Awake() override { Init(); }

    void OnDestroy() override {
        if (IsInstance()) _instance = nullptr;
        RecordDestruction();
    }

    void Init() {
        if (_instance != nullptr && !IsInstance()) {
            gameObject().SetActive(false);
            Destroy(&gameObject());
            return;
        }
        if (_instance == nullptr) {
            _instance = gameObject().template GetComponent<T>();
            _destroyedTime = -1;
            gameObject().DontDestroyOnLoad();
        }
        AwakeSingleton();
    }

private:
    bool IsInstance() const { return static_cast<const Component*>(_instance.Get()) == this; }

    static void RecordDestruction() {
        _destroyedTime = Time::GameTime();
        _destroyedIn = Engine::Current().Generation();
    }

    static void InitInstance() {
        Engine& engine = Engine::Current();
        // Exact comparison on purpose: both sides are the game time at the start of this frame.
        if (_destroyedIn == engine.Generation() && _destroyedTime == Time::GameTime()) return;
        if (T* found = engine.FindObjectOfType<T>()) {
            _instance = found;
            return;
        }
        if (auto all = engine.FindObjectsOfType<T>(true, true); !all.empty()) {
            GameObject* copy = GameObject::Instantiate(all.front()->gameObject());
            copy->DontDestroyOnLoad();
            _instance = copy->GetComponent<T>();
            return;
        }
        GameObject* object = GameObject::Create(ShortTypeName<T>());
        object->DontDestroyOnLoad();
        _instance = object->AddComponent<T>();
    }

    inline static Ref<T> _instance;
    inline static float _destroyedTime = -1;
    inline static std::uint64_t _destroyedIn = 0;  // the engine generation the time belongs to
};
