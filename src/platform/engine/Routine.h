#pragma once
// Routines: C++20 coroutines started on a component. Starting one runs it at once up to its first wait;
// afterwards the engine resumes it at the frame-order point its wait names.
//
//   Routine Blink() {
//       co_await WaitSeconds{0.5f};   // game time
//       co_await NextFrame{};
//   }
//   StartRoutine(Blink());
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class Component;
class RoutineScheduler;

// Names a started routine; stays valid (and reports not running) after the routine ends.
struct RoutineHandle {
    std::uint32_t slot = UINT32_MAX;
    std::uint32_t generation = 0;

    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const RoutineHandle&) const = default;
};

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        std::uint32_t slot = UINT32_MAX;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Frames come from a pool of their own: starting a routine in steady play allocates nothing.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame);
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&&) = delete;
    ~Routine() {
        if (_handle) _handle.destroy();
    }
    // Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(_handle, {}); }

private:
    explicit Routine(Handle handle) : _handle(handle) {}
    Handle _handle;
};

enum class WaitKind { None, NextFrame, PhysicsStep, GameSeconds, RealSeconds, Condition, OtherRoutine };

// The awaitables. Each is used as `co_await NextFrame{}` and so on inside a Routine.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
struct NextFrame : WaitBase {
    void await_suspend(Routine::Handle h) const;
};
// Resumes after the physics simulation of the next step.
struct NextPhysicsStep : WaitBase {
    void await_suspend(Routine::Handle h) const;
};
// Scaled game time: does not advance while the time scale is 0.
struct WaitSeconds : WaitBase {
    explicit WaitSeconds(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h) const;
    float seconds;
};
struct WaitRealSeconds : WaitBase {
    explicit WaitRealSeconds(float s) : seconds(s) {}
    void await_suspend(Routine::Handle h) const;
    float seconds;
};
// Tested once a frame, after the timed waits.
struct WaitUntil : WaitBase {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    void await_suspend(Routine::Handle h);
    std::function<bool()> condition;
};
struct WaitRoutine : WaitBase {
    explicit WaitRoutine(RoutineHandle o) : other(o) {}
    bool await_ready() const { return !other.IsRunning(); }
    void await_suspend(Routine::Handle h) const;
    RoutineHandle other;
};

// Owns every running routine of one engine. Slots are reused, so steady play allocates nothing here.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Component* owner, Routine routine);
    bool IsRunning(RoutineHandle handle) const;
    void Stop(RoutineHandle handle);
    void StopAllOf(const Component* owner);
    size_t RunningCount() const { return _order.size() - _pendingFree.size(); }

    // Frame-order entry points.
    void AfterPhysicsStep(std::uint64_t stepsSimulated);
    void AfterFrame(std::uint64_t frame, double gameTime, double realTime);

    // Used by the awaitables.
    void Wait(std::uint32_t slot, WaitKind kind, double until = 0, std::function<bool()> condition = {},
              RoutineHandle other = {});
    void SetClock(std::uint64_t frame, std::uint64_t stepsSimulated, double gameTime, double realTime);

private:
    struct Slot {
        Routine::Handle handle;
        Component* owner = nullptr;
        std::uint32_t generation = 0;
        bool live = false;
        bool running = false;
        bool stopRequested = false;
        WaitKind kind = WaitKind::None;
        std::uint64_t mark = 0;  // frame or step count at suspension
        double until = 0;
        std::function<bool()> condition;
        RoutineHandle other;
    };

    void Resume(std::uint32_t slot);
    void Free(std::uint32_t slot);
    bool Ready(const Slot& s, WaitKind pass) const;
    void Compact();

    std::vector<Slot> _slots;
    std::vector<std::uint32_t> _order;  // live slots in start order
    std::vector<std::uint32_t> _freeSlots;
    std::vector<std::uint32_t> _pendingFree;  // reusable after the next compaction
    std::uint64_t _frame = 0;
    std::uint64_t _steps = 0;
    double _gameTime = 0;
    double _realTime = 0;
};
