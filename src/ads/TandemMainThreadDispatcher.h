#pragma once
// A queue of actions that any thread may fill and that the main thread empties once a frame, in the order
// they came. The ad units bring the close of an interstitial to the main thread through it.
#include <deque>
#include <functional>
#include <mutex>

#include "platform/engine/Component.h"

class TandemMainThreadDispatcher : public Copyable<TandemMainThreadDispatcher> {
public:
    // Safe from any thread. The routine is started on this dispatcher in the next drain.
    void Enqueue(Routine action);
    // Safe from any thread. The action runs inside the next drain.
    void Enqueue(std::function<void()> action);
    static Routine ActionWrapper(std::function<void()> a);

    static bool Exists();
    // The registered dispatcher; a std::logic_error when there is none.
    static TandemMainThreadDispatcher& Instance();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    // Re-entrant: an action run by the drain may enqueue more, which the same drain runs.
    static inline std::recursive_mutex _lock;
    static inline std::deque<std::function<void()>> _executionQueue;
    static inline Ref<TandemMainThreadDispatcher> _instance;
};
