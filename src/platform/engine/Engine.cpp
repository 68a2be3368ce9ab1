/*
 * Owns the scene's objects, templates and systems and runs one frame per Step. Platform events and
 * input come first; then the clock is read, new components get their Start, fixed steps use up the
 * accumulated game time, updates run, and routines and late systems follow. Deferred destruction
 * and a requested scene load come next, before the Scene3D, Interface and Present systems. Objects
 * own their components, while the engine keeps lists of plain pointers to them: destroying a
 * component sets its entries to null, and CompactComponents removes those later, so that a running
 * loop keeps its positions.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/FrameTimer.h"

namespace {
Engine* g_current = nullptr;
std::uint64_t g_generations = 0;
std::uint64_t g_componentRevisions = 0;
FrameTimer g_fixedUpdates("fixed updates");
FrameTimer g_frameCalls("frame calls");
FrameTimer g_routines("routines");
FrameTimer g_afterRoutines("after routines");
}  // namespace

Engine::Engine(std::unique_ptr<FrameClock> clock)
    : _clock(clock ? std::move(clock) : std::make_unique<VirtualFrameClock>()),
      _generation(++g_generations),
      _componentsRevision(++g_componentRevisions) {
    if (g_current != nullptr) Debug::LogWarning("A second engine replaces the current one");
    g_current = this;
    WallClock::SetFrameRealTime(0);
    _components.reserve(256);
    _updaters.reserve(256);
    _calledUpdaters.reserve(256);
    _fixedUpdaters.reserve(256);
    _startQueue.reserve(256);
}

// Objects go first, while the systems and routines still exist and Engine::Current() still
// answers, because their OnDisable and OnDestroy calls may use them. A newer engine that has taken
// over as current is left in place.
Engine::~Engine() {
    DestroyAllObjects();
    _templates.clear();
    _systems.clear();
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::Current() {
    return *g_current;
}

bool Engine::HasCurrent() {
    return g_current != nullptr;
}

GameObject* Engine::AddObject(std::unique_ptr<GameObject> object, bool isTemplate) {
    GameObject* raw = object.get();
    (isTemplate ? _templates : _objects).push_back(std::move(object));
    return raw;
}

void Engine::RegisterComponent(Component* component) {
    _components.push_back(component);
    _componentsRevision = ++g_componentRevisions;
    if (component->_callsUpdate) _updaters.push_back(component);
    if (component->_callsFixedUpdate) _fixedUpdaters.push_back(component);
    Component::CallsChanged();
}

void Engine::Awaken(Component* component) {
    Ref<Component> alive(component);
    component->_awoken = true;
    component->Awake();
    if (!alive) return;
    // Awake may have switched the component off and on again; SetEnabled then already called
    // OnEnable, and _enabledCalled prevents a second call.
    if (component->_enabled && component->_gameObject->_activeInHierarchy && !component->_enabledCalled) {
        component->_enabledCalled = true;
        component->OnEnable();
    }
    if (alive) _startQueue.push_back(alive);
}

std::string_view ToString(FramePhase phase) {
    switch (phase) {
        case FramePhase::PlatformEvents: return "PlatformEvents";
        case FramePhase::Input: return "Input";
        case FramePhase::FixedStep: return "FixedStep";
        case FramePhase::LateUpdate: return "LateUpdate";
        case FramePhase::Scene3D: return "Scene3D";
        case FramePhase::Interface: return "Interface";
        case FramePhase::Present: return "Present";
        case FramePhase::None: return "None";
    }
    return "?";
}

// Keeps _systems sorted by phase and then by order. Two systems with the same slot are refused,
// since their order would depend on which was added first; phase None is exempt, as Step does not
// run it. The check comes before the insertion, so a refusal leaves the list as it was.
void Engine::AddSystem(std::type_index type, const void* key, std::unique_ptr<EngineSystem> system) {
    const FrameSlot slot = system->Slot();
    auto runsBefore = [](const FrameSlot& a, const FrameSlot& b) {
        return a.phase != b.phase ? a.phase < b.phase : a.order < b.order;
    };
    auto at = std::upper_bound(_systems.begin(), _systems.end(), slot,
                               [&](const FrameSlot& s, const SystemEntry& e) { return runsBefore(s, e.slot); });
    if (slot.phase != FramePhase::None && at != _systems.begin() && !runsBefore(std::prev(at)->slot, slot))
        throw std::logic_error(std::string(type.name()) + " and " + std::prev(at)->type.name() +
                               " both run at order " + std::to_string(slot.order) + " of phase " +
                               std::string(ToString(slot.phase)));
    const size_t index = size_t(at - _systems.begin());
    _systems.insert(at, {type, key, slot, std::move(system)});
    // The insertion moved the running system up by one: with index 3 running and an insertion at
    // 2, that system is now at 4, and RunPhase would otherwise run it a second time.
    if (_runningSystem != NOT_RUNNING && index <= _runningSystem) ++_runningSystem;
}

void Engine::RunPhase(FramePhase phase) {
    // By index: a system may create another while it runs.
    for (_runningSystem = 0; _runningSystem < _systems.size(); ++_runningSystem)
        if (_systems[_runningSystem].slot.phase == phase) _systems[_runningSystem].system->Run();
    _runningSystem = NOT_RUNNING;
}

void Engine::Step() {
    _inFrame = true;
    RunPhase(FramePhase::PlatformEvents);
    RunPhase(FramePhase::Input);

    double real = std::max(0.0, _clock->NextDelta());
    _time.unscaledDeltaTime = real;
    _time.realTime += real;
    WallClock::SetFrameRealTime(_time.realTime);
    // The cap applies before the scale and only to game time; realTime keeps the whole delta. With
    // timeScale 0.5, a frame of 0.02 s that is within the cap adds 0.01 s of game time, and with
    // timeScale 0 it adds none.
    _time.deltaTime = std::min(real, MAX_DELTA) * _time.timeScale;
    _time.gameTime += _time.deltaTime;
    ++_time.frameCount;
    _routines.SetClock(_time.frameCount, _time.stepsSimulated, _time.gameTime, _time.realTime);

    RunStarts();
    RunPhysics();
    RunUpdates();
    {
        TimedScope timed(g_routines);
        _routines.AfterFrame(_time.frameCount, _time.gameTime, _time.realTime);
    }
    {
        TimedScope timed(g_afterRoutines);
        RunPhase(FramePhase::LateUpdate);
    }

    FlushDestroys();
    CompactComponents();
    // Comes after the flush, so destruction already asked for is done before the new scene is
    // built. _inFrame is still set, so a LoadScene called by the build waits for the next frame;
    // one called from the phases below runs at once.
    if (_pendingScene) PerformSceneLoad();
    _inFrame = false;

    RunPhase(FramePhase::Scene3D);
    RunPhase(FramePhase::Interface);
    RunPhase(FramePhase::Present);
}

void Engine::StepFrames(int frames) {
    for (int i = 0; i < frames && !_quitRequested; ++i) Step();
}

void Engine::RunStarts() {
    // Components created by these calls wait for the next frame.
    size_t count = _startQueue.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = _startQueue[i].Get();
        if (c != nullptr && !c->_started && c->IsActiveAndEnabled()) {
            c->_started = true;
            Component::CallsChanged();
            c->Start();
        }
    }
    // Inactive components stay queued and get their Start in the first frame that finds them
    // active; destroyed ones drop out.
    std::erase_if(_startQueue, [](const Ref<Component>& r) { return r == nullptr || r->_started; });
}

// Leftover time carries over: with fixedDeltaTime 0.02, a frame of 0.05 s makes two steps, if the
// step budget allows them, and leaves 0.01 s. Within a step the FixedUpdate calls come first, then
// the FixedStep systems, then the routines.
void Engine::RunPhysics() {
    _time.physicsAccumulator += _time.deltaTime;
    int steps = 0;
    // The small tolerance keeps a frame of exactly one fixed step from skipping it through rounding.
    while (_time.physicsAccumulator + 1e-9 >= _time.fixedDeltaTime && steps < MAX_PHYSICS_STEPS_PER_FRAME) {
        _time.physicsAccumulator -= _time.fixedDeltaTime;
        ++steps;
        _time.inPhysicsStep = true;
        {
            TimedScope timed(g_fixedUpdates);
            size_t count = _fixedUpdaters.size();
            for (size_t i = 0; i < count; ++i) {
                Component* c = _fixedUpdaters[i];
                if (c != nullptr && c->_started && c->IsActiveAndEnabled()) c->FixedUpdate();
            }
        }
        _time.inPhysicsStep = false;
        RunPhase(FramePhase::FixedStep);
        ++_time.stepsSimulated;
        TimedScope timed(g_routines);
        _routines.AfterPhysicsStep(_time.stepsSimulated);
    }
    // A frame too long for the step budget drops the backlog instead of spiralling.
    if (steps == MAX_PHYSICS_STEPS_PER_FRAME)
        _time.physicsAccumulator = std::fmod(_time.physicsAccumulator, _time.fixedDeltaTime);
}

void Engine::RunUpdates() {
    TimedScope timed(g_frameCalls);
    auto calls = [](const Component* c) { return c != nullptr && c->_started && c->IsActiveAndEnabled(); };
    const size_t count = _updaters.size();
    // Rebuilt only when the change count has moved, so a frame without changes need not check the
    // components one by one. The list holds positions in _updaters, not pointers.
    if (_calledUpdatersAt != Component::s_callChanges) {
        _calledUpdaters.clear();
        for (size_t i = 0; i < count; ++i)
            if (calls(_updaters[i])) _calledUpdaters.push_back(i);
        _calledUpdatersAt = Component::s_callChanges;
    }
    // The list holds exactly the components the scan below would call, until a call changes that; the scan
    // then goes on from behind the last one called.
    size_t scanFrom = count;
    for (size_t k = 0; k < _calledUpdaters.size(); ++k) {
        if (_calledUpdatersAt != Component::s_callChanges) {
            scanFrom = k == 0 ? 0 : _calledUpdaters[k - 1] + 1;
            break;
        }
        _updaters[_calledUpdaters[k]]->Update();
    }
    for (size_t i = scanFrom; i < count; ++i) {
        Component* c = _updaters[i];
        if (calls(c)) c->Update();
    }
}

// Templates depend on includeTemplates alone; includeInactive does not matter for them.
bool Engine::Matches(const Component& c, bool includeInactive, bool includeTemplates) {
    const GameObject& go = c.gameObject();
    if (go.IsTemplate()) return includeTemplates;
    return includeInactive || c.IsActiveAndEnabled();
}

GameObject* Engine::FindObject(std::string_view name) const {
    for (const auto& object : _objects)
        if (object->ActiveInHierarchy() && !object->_destroyRequested && object->Name() == name)
            return object.get();
    return nullptr;
}

// Only marks and queues: the object stays alive and its components keep getting calls until
// FlushDestroys. A second request is ignored.
void Destroy(GameObject* object) {
    if (object == nullptr || object->_destroyRequested) return;
    object->_destroyRequested = true;
    Engine::Current()._objectDestroys.emplace_back(object);
}

void Destroy(Component* component) {
    if (component == nullptr || component->_destroyRequested) return;
    component->_destroyRequested = true;
    Engine::Current()._componentDestroys.emplace_back(component);
}

void DestroyImmediate(GameObject* object) {
    if (object != nullptr) Engine::Current().DestroyObjectNow(object);
}

void DestroyImmediate(Component* component) {
    if (component != nullptr) Engine::Current().DestroyComponentNow(component);
}

// OnDisable runs only if OnEnable did, and OnDestroy only if Awake did. Either may destroy the
// component itself, so alive is tested before it is touched again. Routines are stopped after both
// calls, which also ends those the calls started. The erase at the end frees the component, so
// nothing may use it afterwards.
void Engine::DestroyComponentNow(Component* component) {
    Ref<Component> alive(component);
    if (component->_enabledCalled) {
        component->_enabledCalled = false;
        component->OnDisable();
    }
    if (alive && component->_awoken) component->OnDestroy();
    if (!alive) return;
    _routines.StopAllOf(component);
    _componentsRevision = ++g_componentRevisions;
    for (auto* list : {&_components, &_updaters, &_fixedUpdaters}) {
        auto it = std::find(list->begin(), list->end(), component);
        if (it != list->end()) {
            *it = nullptr;
            _componentsDirty = true;
            Component::CallsChanged();
        }
    }
    auto& owned = component->_gameObject->_components;
    auto at = std::find_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == component; });
    if (at != owned.end()) owned.erase(at);
}

// Components go from last to first. Their callbacks may destroy this very object, hence the
// repeated test of alive. Detaching comes before the erase, which frees the object, so that the
// parent is not left pointing at it.
void Engine::DestroyObjectNow(GameObject* object) {
    Ref<GameObject> alive(object);
    object->_destroyRequested = true;
    // Children first, so that no child outlives its parent.
    while (alive && !object->_transform.Children().empty())
        DestroyObjectNow(&object->_transform.Children().back()->gameObject());
    while (alive && !object->_components.empty()) DestroyComponentNow(object->_components.back().get());
    if (!alive) return;
    object->_transform.DetachFromParent();
    auto& list = object->_isTemplate ? _templates : _objects;
    auto at = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == object; });
    if (at != list.end()) list.erase(at);
}

void Engine::FlushDestroys() {
    // A destroyed call may ask for more destruction; it is done in the same frame.
    while (!_componentDestroys.empty() || !_objectDestroys.empty()) {
        // The size is read anew each time round, so components queued by these calls are handled
        // here as well; those queued by the object loop need another pass of the outer loop. An
        // entry already destroyed reads as null.
        for (size_t i = 0; i < _componentDestroys.size(); ++i)
            if (Component* c = _componentDestroys[i].Get()) DestroyComponentNow(c);
        _componentDestroys.clear();
        for (size_t i = 0; i < _objectDestroys.size(); ++i)
            if (GameObject* o = _objectDestroys[i].Get()) DestroyObjectNow(o);
        _objectDestroys.clear();
    }
}

void Engine::CompactComponents() {
    if (!_componentsDirty) return;
    for (auto* list : {&_components, &_updaters, &_fixedUpdaters}) std::erase(*list, nullptr);
    _componentsDirty = false;
    // The removal shifts the positions that _calledUpdaters holds, so that list must be rebuilt.
    Component::CallsChanged();
}

void Engine::LoadScene(std::function<void()> build) {
    _pendingScene = std::move(build);
    if (!_inFrame) PerformSceneLoad();
}

void Engine::PerformSceneLoad() {
    // Moved out first, so that the build can call LoadScene without replacing the function that is
    // running.
    auto build = std::move(_pendingScene);
    _pendingScene = nullptr;
    // Collected first because DestroyObjectNow changes _objects. Only roots are listed: children
    // go, or survive, with their root.
    std::vector<Ref<GameObject>> doomed;
    for (const auto& object : _objects)
        if (object->_transform.Parent() == nullptr && !object->_survivesSceneLoad)
            doomed.emplace_back(object.get());
    for (auto& ref : doomed)
        if (GameObject* o = ref.Get()) DestroyObjectNow(o);
    FlushDestroys();
    CompactComponents();
    _time.sceneLoadTime = _time.gameTime;
    if (build) build();
}

// Ignores _survivesSceneLoad. Objects that the callbacks create are destroyed as well, since the
// loop runs until the list is empty.
void Engine::DestroyAllObjects() {
    while (!_objects.empty()) DestroyObjectNow(_objects.back().get());
    FlushDestroys();
    CompactComponents();
}

void Engine::SendApplicationPause(bool paused) {
    size_t count = _components.size();
    // Tests _awoken, not _started, so a component still waiting for its Start hears of the pause
    // too.
    for (size_t i = 0; i < count; ++i)
        if (Component* c = _components[i]; c != nullptr && c->_awoken && c->IsActiveAndEnabled())
            c->OnApplicationPause(paused);
}

void Engine::SendApplicationQuit() {
    size_t count = _components.size();
    for (size_t i = 0; i < count; ++i)
        if (Component* c = _components[i]; c != nullptr && c->_awoken && c->IsActiveAndEnabled())
            c->OnApplicationQuit();
}

bool Engine::SendMessageToObject(std::string_view objectName, std::string_view message,
                                 std::string_view text) {
    GameObject* target = FindObject(objectName);
    if (target == nullptr) {
        Debug::LogWarning("A message for '" + std::string(objectName) + "' found no such object");
        return false;
    }
    return target->SendMessage(message, text);
}
