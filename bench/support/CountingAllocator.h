#pragma once
// Counts every heap allocation of the process: malloc, calloc, realloc and the aligned forms, which catches
// operator new (it allocates through malloc) and libraries that call malloc themselves, such as Bullet.
#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
}
