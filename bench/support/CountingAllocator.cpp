#include "support/CountingAllocator.h"

#include <dlfcn.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

// glibc's own entry points, which the replacements below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

namespace {
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_ours{0};

// Libraries of the GL stack, by a part of their file names.
bool InDriver(const void* code) {
    Dl_info info{};
    if (dladdr(code, &info) == 0 || info.dli_fname == nullptr) return false;
    for (const char* part : {"libGL", "libEGL", "libgallium", "_dri", "libLLVM", "libglapi", "libX", "libxcb",
                             "libdrm", "libgbm", "libwayland"})
        if (std::strstr(info.dli_fname, part) != nullptr) return true;
    return false;
}

void CountFrom(const void* caller) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // dladdr takes the loader's lock and allocates nothing; a nested call would only count twice.
    if (!InDriver(caller)) g_ours.fetch_add(1, std::memory_order_relaxed);
}

// Expanded in each replacement below: the return address is that of the code that asked for memory.
#define Count() CountFrom(__builtin_return_address(0))

bool PowerOfTwo(std::size_t n) {
    return n != 0 && (n & (n - 1)) == 0;
}
}  // namespace

std::uint64_t bench::AllocationCount() {
    return g_allocations.load(std::memory_order_relaxed);
}

std::uint64_t bench::OurAllocationCount() {
    return g_ours.load(std::memory_order_relaxed);
}

// Defined in the program, these take the place of glibc's for every library it loads.
extern "C" {
void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size) {
    Count();
    // Counted even when the block shrinks or stays in place.
    return __libc_realloc(p, size);
}

void free(void* p) {
    __libc_free(p);
}

void* memalign(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    // Errors are returned, with *out left untouched. On a 64-bit build an alignment of 4 is
    // refused, being no multiple of 8.
    if (!PowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return 22;  // EINVAL
    Count();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr && size != 0) return 12;  // ENOMEM
    *out = p;
    return 0;
}

void* valloc(std::size_t size) {
    Count();
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size) {
    Count();
    return __libc_pvalloc(size);
}
}

// operator new counts its own caller, which malloc would see as the C++ runtime.
void* operator new(std::size_t size) {
    Count();
    if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size) {
    Count();
    if (void* p = __libc_malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    __libc_free(p);
}

void operator delete[](void* p) noexcept {
    __libc_free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    __libc_free(p);
}

void operator delete[](void* p, std::size_t) noexcept {
    __libc_free(p);
}
