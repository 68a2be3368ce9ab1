#pragma once
// Counts every heap allocation of the process: malloc, calloc, realloc and the aligned forms, which catches
// operator new (it allocates through malloc) and libraries that call malloc themselves, such as Bullet.
#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
// Of those, the ones not made by the GL driver's libraries (Mesa, LLVM, the X client libraries), judged by
// the code that called the allocator: ours, the C and C++ runtimes' and every other library's.
std::uint64_t OurAllocationCount();
}
