/*
 * Drives coroutines from a table of slots. Start takes over a coroutine's frame, gives it a slot
 * and resumes it up to its first co_await, whose awaitable calls Wait to record in that slot what
 * must happen next. AfterPhysicsStep and AfterFrame then walk _order and resume the slots that
 * Ready accepts. A routine that finishes or is stopped goes through Free, but its slot can be
 * taken again only after Compact has run at the end of AfterFrame.
 */
#include "platform/engine/Routine.h"

#include <exception>
#include <new>
#include <string>

#include "platform/engine/BlockPool.h"
#include "platform/engine/Component.h"
#include "platform/engine/Debug.h"
#include "platform/engine/Engine.h"

namespace {
// Enough for every routine a level runs at once, taken when the first starts.
constexpr std::size_t FRAME_CHUNK_BYTES = std::size_t{1} << 20;

BlockPool& Frames() {
    static BlockPool* pool = new BlockPool(FRAME_CHUNK_BYTES);  // never destroyed: frames may outlive statics
    return *pool;
}
}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    if (void* frame = Frames().Allocate(size)) return frame;
    throw std::bad_alloc();
}

void Routine::promise_type::operator delete(void* frame) {
    Frames().Release(frame);
}

// Rethrows to learn the exception's type. Because it returns normally, the coroutine goes on to
// its final suspend point, where Resume finds it done and frees the slot as after an ordinary end.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(std::string("A routine stopped on an exception: ") + e.what());
    } catch (...) {
        Debug::LogError("A routine stopped on an unknown exception");
    }
}

bool RoutineHandle::IsRunning() const {
    return Engine::HasCurrent() && Engine::Current().Routines().IsRunning(*this);
}

namespace {
// Relies on Start having stored the scheduler and slot in the promise before the first resume.
void Suspend(Routine::Handle h, WaitKind kind, double until = 0, std::function<bool()> condition = {},
             RoutineHandle other = {}) {
    auto& p = h.promise();
    p.scheduler->Wait(p.slot, kind, until, std::move(condition), other);
}
}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const {
    Suspend(h, WaitKind::NextFrame);
}
void NextPhysicsStep::await_suspend(Routine::Handle h) const {
    Suspend(h, WaitKind::PhysicsStep);
}
void WaitSeconds::await_suspend(Routine::Handle h) const {
    // The deadline is absolute: a wait of 0.5 begun at game time 10 is due at 10.5.
    Suspend(h, WaitKind::GameSeconds, Engine::Current().Clock().gameTime + seconds);
}
void WaitRealSeconds::await_suspend(Routine::Handle h) const {
    Suspend(h, WaitKind::RealSeconds, Engine::Current().Clock().realTime + seconds);
}
void WaitUntil::await_suspend(Routine::Handle h) {
    Suspend(h, WaitKind::Condition, 0, std::move(condition));
}
void WaitRoutine::await_suspend(Routine::Handle h) const {
    Suspend(h, WaitKind::OtherRoutine, 0, {}, other);
}

RoutineScheduler::RoutineScheduler() {
    _slots.reserve(64);
    _order.reserve(64);
    _freeSlots.reserve(64);
    _pendingFree.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
    for (Slot& s : _slots)
        if (s.live) s.handle.destroy();
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    std::uint32_t slot;
    if (!_freeSlots.empty()) {
        slot = _freeSlots.back();
        _freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(_slots.size());
        _slots.emplace_back();
        // Every slot may come free at once: ending routines never allocates.
        _freeSlots.reserve(_slots.capacity());
        _pendingFree.reserve(_slots.capacity());
    }
    Slot& s = _slots[slot];
    s.handle = h;
    s.owner = owner;
    s.live = true;
    s.stopRequested = false;
    s.kind = WaitKind::None;
    h.promise().scheduler = this;
    h.promise().slot = slot;
    _order.push_back(slot);
    if (owner != nullptr) ++owner->_routineCount;
    // Taken before Resume, because the routine may end in its first run and Free then raises the
    // generation. A handle made with generation 0 correctly reads as not running once the slot is
    // at 1. The reference s may also dangle after Resume, if a nested Start grew _slots.
    RoutineHandle handle{slot, s.generation};
    Resume(slot);
    return handle;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    if (handle.slot >= _slots.size()) return false;
    const Slot& s = _slots[handle.slot];
    // A routine asked to stop counts as ended even while it is still on the call stack, so whoever
    // waits for it can go on.
    return s.live && s.generation == handle.generation && !s.stopRequested;
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!IsRunning(handle)) return;
    Slot& s = _slots[handle.slot];
    if (s.running) {
        // It is on the call stack: it is destroyed as soon as it suspends.
        s.stopRequested = true;
    } else {
        Free(handle.slot);
    }
}

// The owner's count spares the walk when it has no routines. Stopping leaves _order untouched, so
// the index stays valid throughout.
void RoutineScheduler::StopAllOf(const Component* owner) {
    if (owner == nullptr || owner->_routineCount == 0) return;
    for (size_t i = 0; i < _order.size(); ++i) {
        std::uint32_t slot = _order[i];
        if (_slots[slot].live && _slots[slot].owner == owner) Stop({slot, _slots[slot].generation});
    }
}

void RoutineScheduler::Wait(std::uint32_t slot, WaitKind kind, double until, std::function<bool()> condition,
                            RoutineHandle other) {
    Slot& s = _slots[slot];
    s.kind = kind;
    s.until = until;
    // Ready wants a count greater than this mark: a wait marked at frame 7 is refused while _frame
    // is 7 and can first end at 8, even with a delay of 0.
    s.mark = kind == WaitKind::PhysicsStep ? _steps : _frame;
    s.condition = std::move(condition);
    s.other = other;
}

void RoutineScheduler::SetClock(std::uint64_t frame, std::uint64_t stepsSimulated, double gameTime,
                                double realTime) {
    _frame = frame;
    _steps = stepsSimulated;
    _gameTime = gameTime;
    _realTime = realTime;
}

void RoutineScheduler::Resume(std::uint32_t slot) {
    Routine::Handle h = _slots[slot].handle;
    {
        Slot& s = _slots[slot];
        s.kind = WaitKind::None;
        s.running = true;
    }
    h.resume();
    Slot& s = _slots[slot];  // the vector may have grown while the routine ran
    s.running = false;
    if (h.done() || s.stopRequested) Free(slot);
}

// Raising the generation makes every earlier handle to the slot stale. The slot is parked in
// _pendingFree because _order still lists it; reusing it at once would list it twice.
void RoutineScheduler::Free(std::uint32_t slot) {
    Slot& s = _slots[slot];
    s.handle.destroy();
    s.handle = {};
    s.live = false;
    s.stopRequested = false;
    s.kind = WaitKind::None;
    s.condition = nullptr;
    ++s.generation;
    if (s.owner != nullptr) --s.owner->_routineCount;
    s.owner = nullptr;
    _pendingFree.push_back(slot);
}

bool RoutineScheduler::Ready(const Slot& s, WaitKind pass) const {
    if (!s.live || s.running || s.kind != pass) return false;
    switch (pass) {
        case WaitKind::NextFrame:
            return s.mark < _frame;
        case WaitKind::PhysicsStep:
            return s.mark < _steps;
        case WaitKind::GameSeconds:
            return s.mark < _frame && _gameTime >= s.until;
        case WaitKind::RealSeconds:
            return s.mark < _frame && _realTime >= s.until;
        case WaitKind::Condition:
            return s.mark < _frame && s.condition && s.condition();
        case WaitKind::OtherRoutine:
            // No mark is compared here, so a waiter can resume in the same frame in which the
            // other routine ended.
            return !IsRunning(s.other);
        case WaitKind::None:
            return false;
    }
    return false;
}

void RoutineScheduler::AfterPhysicsStep(std::uint64_t stepsSimulated) {
    _steps = stepsSimulated;
    // Routines started during the walk are appended beyond count and are not visited by it.
    // Entries are not removed meanwhile, so the indices hold.
    size_t count = _order.size();
    for (size_t i = 0; i < count; ++i)
        if (Ready(_slots[_order[i]], WaitKind::PhysicsStep)) Resume(_order[i]);
}

void RoutineScheduler::AfterFrame(std::uint64_t frame, double gameTime, double realTime) {
    // Set before any routine resumes, so that waits begun during the passes are marked with this
    // frame and the later timed and condition passes skip them.
    SetClock(frame, _steps, gameTime, realTime);
    for (WaitKind pass : {WaitKind::NextFrame, WaitKind::GameSeconds, WaitKind::RealSeconds,
                          WaitKind::Condition, WaitKind::OtherRoutine}) {
        size_t count = _order.size();
        for (size_t i = 0; i < count; ++i)
            if (Ready(_slots[_order[i]], pass)) Resume(_order[i]);
    }
    Compact();
}

void RoutineScheduler::Compact() {
    if (_pendingFree.empty()) return;
    // Dead entries must leave _order before their slots are offered for reuse. The erase keeps the
    // remaining routines in start order.
    std::erase_if(_order, [this](std::uint32_t slot) { return !_slots[slot].live; });
    _freeSlots.insert(_freeSlots.end(), _pendingFree.begin(), _pendingFree.end());
    _pendingFree.clear();
}
