/*
 * Keeps one process-wide table of timers: each constructor appends its own address, and lookups
 * scan the table by name. Entries are not taken out again, so a timer has to outlive every later
 * lookup.
 */
#include "platform/engine/FrameTimer.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {
struct Registry {
    std::array<const FrameTimer*, FrameTimer::MAX_TIMERS> timers{};
    int count = 0;
};

// Timers register during static initialisation, in whatever order their files come.
Registry& Timers() {
    // Built on the first call, so a timer constructed before anything else in the program still
    // finds a ready table.
    static Registry registry;
    return registry;
}
}  // namespace

FrameTimer::FrameTimer(std::string_view name) : _name(name) {
    Registry& registry = Timers();
    if (registry.count == MAX_TIMERS || Find(name) != nullptr) {
        std::fprintf(stderr, "FrameTimer: '%.*s' is a second timer of that name or one too many\n",
                     static_cast<int>(name.size()), name.data());
        std::abort();
    }
    registry.timers[static_cast<size_t>(registry.count++)] = this;
}

const FrameTimer* FrameTimer::Find(std::string_view name) {
    const Registry& registry = Timers();
    for (int i = 0; i < registry.count; ++i)
        if (registry.timers[static_cast<size_t>(i)]->Name() == name)
            return registry.timers[static_cast<size_t>(i)];
    return nullptr;
}
