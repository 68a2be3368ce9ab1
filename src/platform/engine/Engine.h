#pragma once
// The engine: owns the scene's objects, runs the frame loop in the documented order and keeps the clock.
// One engine is current at a time; game code reaches it through the static facades (Time, GameObject, ...).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"

// One frame, in this order; the steps are cited by number elsewhere ("step 6"). The engine systems run in
// the phases named here, and within a phase by their stated order (lower first, each order used once):
//
//   1. FramePhase::PlatformEvents  window and system events (WindowEvents 0), native dialogs' answers
//                                  (NativeDialogSystem 1), finished HTTP requests (HttpEvents 2)
//      FramePhase::Input           the pointer (PointerInput 0) and the keys and pads (ControlInput 1) are
//                                  read, then the interface answers them (UiEventSystem 2)
//   2. The clock: the real delta measured (or virtual); game delta = min(real delta, MAX_DELTA) x time scale.
//   3. First-active calls of the components that became active.
//   4. Physics steps, while the accumulator holds a whole fixed step (at most MAX_PHYSICS_STEPS_PER_FRAME a
//      frame): the components' physics-step calls, then FramePhase::FixedStep (PhysicsWorld 0: simulation
//      and trigger calls), then the routines waiting for the step. With time scale 0 no step runs.
//   5. Frame calls of the active, enabled components.
//   6. The routines waiting for the next frame, then those whose timed wait has elapsed; then
//      FramePhase::LateUpdate: the ad network's callbacks (AdsSdk 0), animators (AnimatorSystem 1), the
//      social client's answers (SocialClient 2), delayed calls (DelayedCalls 3), tweens (Tweens 4).
//   7. End of frame: deferred destructions, then a scene load asked for during the frame.
//   8. Drawing: FramePhase::Scene3D (Renderer3D 0), FramePhase::Interface (UiRenderer 0: the canvases by
//      sorting order), FramePhase::Present (WindowPresent 0: the finished frame is shown).
enum class FramePhase : std::uint8_t {
    PlatformEvents,
    Input,
    FixedStep,
    LateUpdate,
    Scene3D,
    Interface,
    Present,
    None,  // kept by the engine for its lifetime and never run (the object pools)
};
std::string_view ToString(FramePhase phase);

// Where a system runs: its phase, and its order among the systems of that phase.
struct FrameSlot {
    FramePhase phase = FramePhase::None;
    int order = 0;
};

// A facility that takes part in the frame loop (input, physics, framework timers, drawing), or one kept for
// the engine's lifetime.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Read once, when the engine creates the system.
    virtual FrameSlot Slot() const = 0;
    // The system's work in its phase: once a fixed step in FramePhase::FixedStep, once a frame otherwise.
    virtual void Run() {}
};

struct TimeState {
    double deltaTime = 0;
    double unscaledDeltaTime = 0;
    double gameTime = 0;
    double realTime = 0;
    double sceneLoadTime = 0;
    double fixedDeltaTime = 0.02;
    double timeScale = 1;
    double physicsAccumulator = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t stepsSimulated = 0;
    bool inPhysicsStep = false;
};

class Engine {
public:
    static constexpr double MAX_DELTA = 1.0 / 3.0;
    static constexpr int MAX_PHYSICS_STEPS_PER_FRAME = 8;

    // Becomes the current engine. Without a clock, a virtual clock of 60 frames a second is used.
    explicit Engine(std::unique_ptr<FrameClock> clock = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static bool HasCurrent();
    // Distinguishes engines made one after another in one process (tests make one each).
    std::uint64_t Generation() const { return _generation; }

    // Runs one frame.
    void Step();
    void StepFrames(int frames);
    bool QuitRequested() const { return _quitRequested; }
    void RequestQuit() { _quitRequested = true; }

    // Written by the engine's frame and by the Time facade only.
    const TimeState& Clock() const { return _time; }
    RoutineScheduler& Routines() { return _routines; }

    // The facility of type T, created on first use; it runs in its slot, whenever it was created. A system
    // made during a frame first runs in the next phase of its own that the frame reaches. Two systems of
    // one slot are a fault of the program, thrown as std::logic_error.
    template <class T>
    T& System() {
        if (T* found = FindSystem<T>()) return *found;
        auto system = std::make_unique<T>();
        T& ref = *system;
        AddSystem(typeid(T), &SYSTEM_KEY<T>, std::move(system));
        return ref;
    }
    template <class T>
    T* FindSystem() {
        for (auto& entry : _systems)
            if (entry.key == &SYSTEM_KEY<T>) return static_cast<T*>(entry.system.get());
        return nullptr;
    }

    // Destroys every object not kept through scene loads (their destroyed calls run), resets the time since
    // the scene was loaded, then builds the new scene. Asked for during a frame, it happens at its end.
    void LoadScene(std::function<void()> build);

    // Platform notifications, delivered to every active component.
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();

    // Delivers a named message to the first active object with that name; false when there is no such
    // object or no handler for the message.
    bool SendMessageToObject(std::string_view objectName, std::string_view message, std::string_view text);

    // Lookups over the scene. Templates are included only with includeTemplates.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false, bool includeTemplates = false) const {
        for (Component* c : _components)
            if (c != nullptr && Matches(*c, includeInactive, includeTemplates))
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false, bool includeTemplates = false) const {
        std::vector<T*> out;
        FindObjectsOfType(out, includeInactive, includeTemplates);
        return out;
    }
    // Refills `out`, so that a caller keeping the vector allocates nothing once it is large enough.
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false,
                           bool includeTemplates = false) const {
        out.clear();
        for (Component* c : _components)
            if (c != nullptr && Matches(*c, includeInactive, includeTemplates))
                if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    }
    GameObject* FindObject(std::string_view name) const;
    size_t ObjectCount() const { return _objects.size(); }
    // Changes whenever a component is added to or destroyed in this engine; never the same in two engines.
    std::uint64_t ComponentsRevision() const { return _componentsRevision; }

private:
    friend class GameObject;
    friend class Component;
    friend class Time;
    friend void Destroy(GameObject*);
    friend void Destroy(Component*);
    friend void DestroyImmediate(GameObject*);
    friend void DestroyImmediate(Component*);

    // One address for each type of system: finding a system, several times a frame, compares addresses
    // where comparing type names would compare strings.
    template <class T>
    static constexpr char SYSTEM_KEY = 0;
    struct SystemEntry {
        std::type_index type;
        const void* key;
        FrameSlot slot;
        std::unique_ptr<EngineSystem> system;
    };
    static constexpr size_t NOT_RUNNING = SIZE_MAX;

    static bool Matches(const Component& c, bool includeInactive, bool includeTemplates);

    GameObject* AddObject(std::unique_ptr<GameObject> object, bool isTemplate);
    void RegisterComponent(Component* component);
    // The created call, then enabled when the component is enabled; first active follows next frame.
    void Awaken(Component* component);
    void AddSystem(std::type_index type, const void* key, std::unique_ptr<EngineSystem> system);
    void RunPhase(FramePhase phase);
    void RunStarts();
    void RunPhysics();
    void RunUpdates();
    void DestroyObjectNow(GameObject* object);
    void DestroyComponentNow(Component* component);
    void FlushDestroys();
    void CompactComponents();
    void PerformSceneLoad();
    void DestroyAllObjects();

    std::unique_ptr<FrameClock> _clock;
    std::uint64_t _generation;
    TimeState _time;
    RoutineScheduler _routines;
    std::vector<SystemEntry> _systems;  // by slot
    size_t _runningSystem = NOT_RUNNING;  // the index RunPhase is at, kept right when a system is added
    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<std::unique_ptr<GameObject>> _templates;
    std::vector<Component*> _components;  // creation order; null where destroyed until compaction
    // The components whose type has its own Update, or FixedUpdate: the frame loops walk only these.
    std::vector<Component*> _updaters, _fixedUpdaters;  // as _components
    // The indices in _updaters of those called, as of Component::s_callChanges == _calledUpdatersAt.
    std::vector<size_t> _calledUpdaters;
    std::uint64_t _calledUpdatersAt = UINT64_MAX;
    std::vector<Ref<Component>> _startQueue;
    std::vector<Ref<GameObject>> _objectDestroys;
    std::vector<Ref<Component>> _componentDestroys;
    std::function<void()> _pendingScene;
    bool _inFrame = false;
    bool _componentsDirty = false;
    std::uint64_t _componentsRevision;
    bool _quitRequested = false;
};

// Every scene component of type T, active or not, in creation order, for code that looks them up every
// frame: the list is made again only after components were added or destroyed.
template <class T>
class ComponentsOfType {
public:
    // Room for that many before the list first grows.
    explicit ComponentsOfType(size_t room = 16) { _all.reserve(room); }
    const std::vector<T*>& All() {
        const Engine& engine = Engine::Current();
        if (engine.ComponentsRevision() != _revision) {
            engine.FindObjectsOfType(_all, true);
            _revision = engine.ComponentsRevision();
        }
        return _all;
    }
    // The first active and enabled one, as Engine::FindObjectOfType finds it.
    T* FirstActive() {
        for (T* component : All())
            if (component->IsActiveAndEnabled()) return component;
        return nullptr;
    }

private:
    std::vector<T*> _all;
    std::uint64_t _revision = 0;
};
