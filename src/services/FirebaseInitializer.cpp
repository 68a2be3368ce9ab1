/*
 * Waits two frames, starts the client's asynchronous dependency check, and carries a good result
 * from its callback to the main thread through an atomic flag that the waiting routine polls once
 * a frame.
 */
#include "services/FirebaseInitializer.h"

#include <string>

#include "platform/engine/Debug.h"

Routine FirebaseInitializer::Waitint() {
    co_await NextFrame{};
    co_await NextFrame{};
    _StartInit();
    while (!_isFirebaseInitialized.load()) co_await NextFrame{};
    onFirebaseInitialized.Invoke();
}

void FirebaseInitializer::_StartInit() {
    Debug::Log("CheckAndFixDependenciesAsync");
    // Without a client the check cannot run, as when the library's task fails: nothing more happens.
    AnalyticsClient* client = AnalyticsClient::Current();
    if (client == nullptr) return;
    client->CheckAndFixDependenciesAsync([this](std::optional<DependencyStatus> status) {
        if (!status) return;
        dependencyStatus = *status;
        const std::string name(ToString(*status));
        Debug::Log("dependencyStatus  " + name);
        if (*status != DependencyStatus::Available) {
            Debug::LogError("Could not resolve all Firebase dependencies: " + name);
            return;
        }
        _OnIntitalized();
    });
}

void FirebaseInitializer::_OnIntitalized() {
    // Set before the event fires, so a worker-thread listener that asks isFirebaseInitialized()
    // already gets true.
    _isFirebaseInitialized = true;
    onFirebaseInitializedFirebaseThread.Invoke();
}
