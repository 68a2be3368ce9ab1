/*
 * Connects a component to its object and to the current engine. Whether it is active combines its
 * own flag with the object's state, and routines are handed to the engine's scheduler with the
 * component as their owner. Name and IsActiveAndEnabled accept an unattached component; transform
 * needs an attached one.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

Transform& Component::transform() const {
    return _gameObject->transform();
}

const std::string& Component::Name() const {
    static const std::string unattached;
    return _gameObject != nullptr ? _gameObject->Name() : unattached;
}

bool Component::IsActiveAndEnabled() const {
    return _enabled && _gameObject != nullptr && _gameObject->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    CallsChanged();
    if (_gameObject == nullptr || !_awoken || !_gameObject->ActiveInHierarchy()) return;
    if (enabled && !_enabledCalled) {
        // Set before the callback, so that an OnEnable that disables its own component again gets
        // the matching OnDisable.
        _enabledCalled = true;
        OnEnable();
    } else if (!enabled && _enabledCalled) {
        _enabledCalled = false;
        OnDisable();
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (_gameObject == nullptr || !_gameObject->ActiveInHierarchy()) {
        Debug::LogWarning("A routine cannot start on '" + Name() + "': its object is inactive");
        return {};
    }
    return Engine::Current().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    Engine::Current().Routines().Stop(handle);
}

void Component::RegisterMessage(std::string name, std::function<void(std::string_view)> handler) {
    _messageHandlers.emplace_back(std::move(name), std::move(handler));
}
