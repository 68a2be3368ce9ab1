#pragma once
// The receivers of an interface event (a button's click, an animation event relay), bound while the scene
// is assembled and called in binding order. A receiver bound with its object is skipped, with a warning,
// once that object is destroyed. Copying the list (for templates) keeps the same receivers.
//
//   button->onClick.Bind(*uiController, &UIController::SettingsButton);
#include <functional>

#include "platform/engine/Debug.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"

template <class... Args>
class EventList {
public:
    void Bind(std::function<void(Args...)> call) { _receivers += std::move(call); }

    template <class T>
    void Bind(T& receiver, void (T::*method)(Args...)) {
        _receivers += [ref = Ref<T>(&receiver), method](Args... args) {
            if (T* target = ref.Get()) {
                (target->*method)(args...);
            } else {
                Debug::LogWarning("An event list skipped a receiver that was destroyed");
            }
        };
    }

    // Receivers bound during an invocation are first called by the next one.
    void Invoke(Args... args) { _receivers.Invoke(args...); }
    size_t Count() const { return _receivers.Count(); }

private:
    Event<Args...> _receivers;
};
