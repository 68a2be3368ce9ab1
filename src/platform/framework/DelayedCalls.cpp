#include "platform/framework/DelayedCalls.h"

#include <algorithm>

DelayedCalls::DelayedCalls() {
    // Room for the calls a level schedules at once, so that the first of them does not allocate mid-level.
    constexpr size_t CALLS = 64;
    _calls.reserve(CALLS);
}

DelayedCallHandle DelayedCalls::Schedule(float seconds, std::function<void()> callback, Object* owner) {
    DelayedCalls& self = Current();
    const TimeState& clock = Engine::Current().Clock();
    const double due = clock.gameTime + std::max(0.0f, seconds);
    // After every call with the same due time, so ties keep their scheduling order.
    auto at = std::upper_bound(self._calls.begin(), self._calls.end(), due,
                               [](double time, const Call& call) { return time < call.dueTime; });
    const std::uint64_t id = self._nextId++;
    self._calls.insert(
        at, Call{id, due, clock.frameCount, std::move(callback), Ref<Object>(owner), owner != nullptr});
    return {id};
}

DelayedCalls::Call* DelayedCalls::Find(DelayedCallHandle handle) {
    if (handle.id == 0) return nullptr;
    for (Call& call : _calls)
        if (call.id == handle.id) return &call;
    return nullptr;
}

bool DelayedCalls::Cancel(DelayedCallHandle handle) {
    Call* call = Current().Find(handle);
    if (call == nullptr) return false;
    call->id = 0;
    call->callback = nullptr;  // releases what it captured now rather than at the next frame
    return true;
}

bool DelayedCalls::IsPending(DelayedCallHandle handle) {
    return Current().Find(handle) != nullptr;
}

void DelayedCalls::Run() {
    const TimeState& clock = Engine::Current().Clock();
    // A call scheduled from a callback lands behind every call already due (its due time is not earlier),
    // so the due ones stay a prefix and the index walk sees each of them once. Calls scheduled in this
    // frame wait for the next one, so a callback that schedules itself with no delay cannot loop here.
    for (size_t i = 0; i < _calls.size() && _calls[i].dueTime <= clock.gameTime; ++i) {
        Call& call = _calls[i];
        if (call.id == 0 || call.scheduledFrame == clock.frameCount) continue;
        call.id = 0;
        std::function<void()> callback = std::move(call.callback);
        if (call.hasOwner && call.owner == nullptr) continue;
        if (callback) callback();
    }
    std::erase_if(_calls, [](const Call& call) { return call.id == 0; });
}
