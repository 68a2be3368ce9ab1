#pragma once
// Counts every call of the global operator new, so a benchmark can report heap allocations per iteration.
#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
}
