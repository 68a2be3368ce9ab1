#pragma once
// A behaviour attached to one scene object. The engine calls the lifecycle methods below at the moments
// the frame order defines; each has an empty default.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

class GameObject;
class Transform;
class Collider;

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const;
    const std::string& Name() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // Starts a routine on this component: it runs at once, up to its first wait. It stops when the component
    // is destroyed or its object becomes inactive. An inactive component starts nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);

    // A handler that SendMessage can reach under this name. Only registered names can be called.
    void RegisterMessage(std::string name, std::function<void(std::string_view)> handler);

    // Each component type makes its own copy for object templates; the copy is not yet attached.
    virtual std::unique_ptr<Component> Clone() const = 0;

protected:
    Component() = default;
    // Copies the authored state; the copy starts unattached, enabled as the original, not yet created.
    Component(const Component& other)
        : Object(other),
          _enabled(other._enabled),
          _callsUpdate(other._callsUpdate),
          _callsFixedUpdate(other._callsFixedUpdate) {}
    // Which frame calls the component's type has of its own; the engine skips the others.
    void MarkFrameCalls(bool update, bool fixedUpdate) {
        _callsUpdate = update;
        _callsFixedUpdate = fixedUpdate;
    }

public:
    // Lifecycle. Public so that other engine modules (physics triggers, platform events) can deliver them.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

private:
    friend class GameObject;
    friend class Engine;
    friend class RoutineScheduler;
    friend void Destroy(Component*);

    // Counts every change of which components the engine would call (enabled, active, started, joined or
    // left), so that its list of those it calls stays valid while the count stands still.
    static inline std::uint64_t s_callChanges = 0;
    static void CallsChanged() { ++s_callChanges; }

    GameObject* _gameObject = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false;  // OnEnable ran and OnDisable has not yet
    bool _destroyRequested = false;
    bool _callsUpdate = true;
    bool _callsFixedUpdate = true;
    int _routineCount = 0;
    // A deque, so that a handler may register more handlers while it runs.
    std::deque<std::pair<std::string, std::function<void(std::string_view)>>> _messageHandlers;
};

// Gives a component type its copy for templates: `class Spinner : public Copyable<Spinner> { ... };`.
// It also tells the engine which of Update and FixedUpdate the type has of its own, so that the frame loop
// calls only those.
template <class Derived, class Base = Component>
class Copyable : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> Clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }

private:
    // Taken where Derived is complete: an own Update (or one of a base below Component) has another type.
    static constexpr bool OwnUpdate() {
        return !std::is_same_v<decltype(&Derived::Update), void (Component::*)()>;
    }
    static constexpr bool OwnFixedUpdate() {
        return !std::is_same_v<decltype(&Derived::FixedUpdate), void (Component::*)()>;
    }
    bool _frameCallsMarked = (this->MarkFrameCalls(OwnUpdate(), OwnFixedUpdate()), true);
};
