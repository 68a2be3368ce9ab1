#pragma once
// Starts the analytics service's client once per run and tells the rest of the game when it can be used:
// onFirebaseInitializedFirebaseThread on the client's worker thread, right after the check found every
// dependency available, and onFirebaseInitialized on the main thread in the first frame that sees it.
// Neither event replays for a listener added after it fired.
#include <atomic>

#include "platform/engine/Event.h"
#include "platform/sdk/analytics/AnalyticsClient.h"
#include "util/SingletonMono.h"

class FirebaseInitializer : public SingletonMono<FirebaseInitializer> {
public:
    FirebaseInitializer() = default;
    // A copy (from a template) starts afresh: no check made, no listeners.
    FirebaseInitializer(const FirebaseInitializer& other) : SingletonMono(other) {}

    bool isFirebaseInitialized() const { return _isFirebaseInitialized.load(); }

    // The status of the last check; written on the worker thread.
    std::atomic<DependencyStatus> dependencyStatus{DependencyStatus::UnavailableOther};
    Event<> onFirebaseInitialized;                          // main thread
    ConcurrentEvent<> onFirebaseInitializedFirebaseThread;  // the client's worker thread

protected:
    void Start() override { StartRoutine(Waitint()); }

private:
    Routine Waitint();
    void _StartInit();
    void _OnIntitalized();

    std::atomic<bool> _isFirebaseInitialized{false};
};
