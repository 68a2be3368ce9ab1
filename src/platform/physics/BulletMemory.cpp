// Bullet's memory, kept for reuse: its arrays grow to new highs as play gets busier (more bodies falling at
// once, more contacts), and bodies change kind by leaving and joining the world. Every block Bullet frees
// goes to a free list of its size class and serves the next request of that class; new blocks are carved
// from large chunks, so steady play never reaches the C heap. Chunks are kept until the process ends.
#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

#include "platform/physics/PhysicsRecords.h"

namespace {
// Blocks of 2^MIN_SHIFT to 2^MAX_SHIFT bytes, header included; larger ones come from malloc directly.
constexpr int MIN_SHIFT = 5;
constexpr int MAX_SHIFT = 20;
constexpr int CLASS_COUNT = MAX_SHIFT - MIN_SHIFT + 1;
constexpr int DIRECT = CLASS_COUNT;
// Room for a busy level from the start; a further chunk is taken only when this runs out.
constexpr std::size_t CHUNK_BYTES = std::size_t{8} << 20;

// Before each block, keeping what follows aligned as malloc's blocks are.
struct alignas(std::max_align_t) Header {
    int sizeClass;
};

struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex lock;
    std::array<FreeBlock*, CLASS_COUNT> free{};
    char* chunk = nullptr;
    std::size_t left = 0;
};

Pool& Memory() {
    static Pool* pool = new Pool;  // never destroyed: Bullet may free during static destruction
    return *pool;
}

int ClassOf(std::size_t bytes) {
    const int shift = static_cast<int>(std::bit_width(bytes - 1));
    return shift <= MIN_SHIFT ? 0 : shift - MIN_SHIFT;
}

void* Carve(Pool& pool, std::size_t bytes) {
    if (pool.left < bytes) {
        pool.chunk = static_cast<char*>(std::malloc(CHUNK_BYTES));
        if (pool.chunk == nullptr) return nullptr;
        pool.left = CHUNK_BYTES;
    }
    void* block = pool.chunk;
    pool.chunk += bytes;
    pool.left -= bytes;
    return block;
}

void* Allocate(std::size_t size) {
    const std::size_t bytes = size + sizeof(Header);
    const int sizeClass = ClassOf(bytes);
    void* raw = nullptr;
    if (sizeClass >= CLASS_COUNT) {
        raw = std::malloc(bytes);
    } else {
        Pool& pool = Memory();
        std::lock_guard guard(pool.lock);
        FreeBlock*& head = pool.free[static_cast<std::size_t>(sizeClass)];
        if (head != nullptr) {
            raw = head;
            head = head->next;
        } else {
            raw = Carve(pool, std::size_t{1} << (sizeClass + MIN_SHIFT));
        }
    }
    if (raw == nullptr) return nullptr;
    auto* header = new (raw) Header{sizeClass >= CLASS_COUNT ? DIRECT : sizeClass};
    return header + 1;
}

void Release(void* memory) {
    if (memory == nullptr) return;
    Header* header = static_cast<Header*>(memory) - 1;
    const int sizeClass = header->sizeClass;
    if (sizeClass == DIRECT) {
        std::free(header);
        return;
    }
    Pool& pool = Memory();
    std::lock_guard guard(pool.lock);
    FreeBlock*& head = pool.free[static_cast<std::size_t>(sizeClass)];
    head = new (header) FreeBlock{head};
}

// Installed before anything can ask Bullet for memory, so every block it frees came from here.
const bool g_installed = (btAlignedAllocSetCustom(Allocate, Release), true);
}  // namespace

bool BulletMemoryInstalled() {
    return g_installed;
}
