/*
 * Collects work from other threads in one static queue and runs it on the thread that calls
 * Update. Both Enqueue overloads end in a coroutine that the queued action starts on the
 * dispatcher that took the call. The queue, its lock and the registered instance belong to the
 * class, not to an object, and Instance works only after some Awake has registered one.
 */
#include "ads/TandemMainThreadDispatcher.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/Debug.h"
#include "platform/engine/GameObject.h"

void TandemMainThreadDispatcher::Enqueue(Routine action) {
    // The queue holds copyable actions; the routine travels in a shared holder.
    auto routine = std::make_shared<Routine>(std::move(action));
    // A Ref instead of the bare this: if the component is gone when the queue is drained, Get
    // gives null and the routine is not started.
    Ref<TandemMainThreadDispatcher> self(this);
    std::lock_guard guard(_lock);
    _executionQueue.emplace_back([self, routine] {
        if (TandemMainThreadDispatcher* live = self.Get()) live->StartRoutine(std::move(*routine));
    });
}

void TandemMainThreadDispatcher::Enqueue(std::function<void()> action) {
    Enqueue(ActionWrapper(std::move(action)));
}

// The action is taken by value so that the coroutine frame owns it; a reference could dangle by
// the time the routine runs.
Routine TandemMainThreadDispatcher::ActionWrapper(std::function<void()> a) {
    a();
    co_await NextFrame{};
}

bool TandemMainThreadDispatcher::Exists() {
    return _instance != nullptr;
}

TandemMainThreadDispatcher& TandemMainThreadDispatcher::Instance() {
    if (!Exists())
        throw std::logic_error(
            "The main-thread dispatcher object could not be found. Please add the TandemMainThreadDispatcher "
            "template object to the scene.");
    return *_instance.Get();
}

void TandemMainThreadDispatcher::Awake() {
    // The first dispatcher to awake stays registered; a later one changes nothing here.
    if (_instance != nullptr) return;
    _instance = this;
    gameObject().DontDestroyOnLoad();
}

void TandemMainThreadDispatcher::Update() {
    // Held for the whole drain, so other threads wait in Enqueue until the actions have run.
    std::lock_guard guard(_lock);
    while (!_executionQueue.empty()) {
        // Taken off the queue before it runs, so an action that throws is not tried again next
        // frame.
        std::function<void()> action = std::move(_executionQueue.front());
        _executionQueue.pop_front();
        try {
            action();
        } catch (const std::exception& error) {
            // The rest waits for the next frame.
            Debug::LogError(std::string("TandemMainThreadDispatcher: ") + error.what());
            return;
        }
    }
}

void TandemMainThreadDispatcher::OnDestroy() {
    _instance = nullptr;
}
