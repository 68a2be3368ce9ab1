#pragma once
// Callbacks run once after a delay in game time (scaled: they wait while the time scale is 0), in frame
// step 6 (Engine.h) after the routines.
//
//   DelayedCalls::Schedule(2.0f, [this] { StartGame(); }, this);
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Object.h"

struct DelayedCallHandle {
    std::uint64_t id = 0;
    bool operator==(const DelayedCallHandle&) const = default;
};

class DelayedCalls final : public EngineSystem {
public:
    // Runs callback in the first later frame whose game time has reached now + seconds; calls due in the
    // same frame run in the order of their due times, then of scheduling. With an owner, the call is
    // dropped if the owner has been destroyed by then.
    static DelayedCallHandle Schedule(float seconds, std::function<void()> callback, Object* owner = nullptr);
    // True when the call was still pending; it will not run.
    static bool Cancel(DelayedCallHandle handle);
    static bool IsPending(DelayedCallHandle handle);

    DelayedCalls();
    FrameSlot Slot() const override { return {FramePhase::LateUpdate, 3}; }
    void Run() override;

private:
    struct Call {
        std::uint64_t id;  // 0 once run or cancelled
        double dueTime;
        std::uint64_t scheduledFrame;
        std::function<void()> callback;
        Ref<Object> owner;
        bool hasOwner;
    };

    static DelayedCalls& Current() { return Engine::Current().System<DelayedCalls>(); }
    Call* Find(DelayedCallHandle handle);

    std::vector<Call> _calls;  // sorted by due time; kept between frames so steady play allocates nothing
    std::uint64_t _nextId = 1;
};
