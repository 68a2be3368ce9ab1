/*
 * Gives each new object the next id from a process-wide atomic counter and its own shared liveness
 * cell.
 */
#include "platform/engine/Object.h"

#include <atomic>

namespace {
std::atomic<int> g_nextInstanceId{1};
}

Object::Object()
    : _instanceId(g_nextInstanceId.fetch_add(1, std::memory_order_relaxed)),
      _life(std::make_shared<Object*>(this)) {}
