/*
 * Serves blocks from per-size free lists, with a hidden header before each block that tells
 * Release and UsableSize where it came from. Allocate turns a size into a class, takes a freed
 * block of it or has Carve cut a new one from the current chunk. Requests beyond the largest class
 * go straight to malloc and back to free. One lock guards the free lists and the carving state.
 */
#include "platform/engine/BlockPool.h"

#include <bit>
#include <cstdlib>
#include <new>

namespace {
// Before each block, keeping what follows aligned as malloc's blocks are.
struct alignas(std::max_align_t) Header {
    int sizeClass;
    std::size_t bytes;  // header included
};
constexpr int DIRECT = -1;  // the size class of a block taken from malloc directly

// The start of each chunk, which links it to the chunk taken before.
struct alignas(std::max_align_t) ChunkLink {
    void* previous;
};

// Rounds up to a power of two: 40 bytes give bit_width(39) = 6, so class 1 with blocks of 64,
// while exactly 32 stays in class 0.
int ClassOf(std::size_t bytes) {
    const int shift = static_cast<int>(std::bit_width(bytes - 1));
    return shift <= BlockPool::MIN_SHIFT ? 0 : shift - BlockPool::MIN_SHIFT;
}
}  // namespace

BlockPool::~BlockPool() {
    while (_chunks != nullptr) {
        void* previous = static_cast<ChunkLink*>(_chunks)->previous;
        std::free(_chunks);
        _chunks = previous;
    }
}

// The caller holds the lock. What is left of the old chunk is not carved again, but is freed with
// its chunk.
void* BlockPool::Carve(std::size_t bytes) {
    if (_left < bytes) {
        void* chunk = std::malloc(sizeof(ChunkLink) + _chunkBytes);
        if (chunk == nullptr) return nullptr;
        _chunks = new (chunk) ChunkLink{_chunks};
        _chunk = static_cast<char*>(chunk) + sizeof(ChunkLink);
        _left = _chunkBytes;
    }
    void* block = _chunk;
    _chunk += bytes;
    _left -= bytes;
    return block;
}

void* BlockPool::Allocate(std::size_t size) {
    const std::size_t bytes = size + sizeof(Header);
    const int sizeClass = ClassOf(bytes);
    void* raw = nullptr;
    if (sizeClass >= CLASS_COUNT) {
        raw = std::malloc(bytes);
    } else {
        std::lock_guard guard(_lock);
        FreeBlock*& head = _free[static_cast<std::size_t>(sizeClass)];
        if (head != nullptr) {
            raw = head;
            head = head->next;
        } else {
            raw = Carve(std::size_t{1} << (sizeClass + MIN_SHIFT));
        }
    }
    if (raw == nullptr) return nullptr;
    auto* header = sizeClass >= CLASS_COUNT
                       ? new (raw) Header{DIRECT, bytes}
                       : new (raw) Header{sizeClass, std::size_t{1} << (sizeClass + MIN_SHIFT)};
    return header + 1;
}

void BlockPool::Release(void* memory) {
    if (memory == nullptr) return;
    Header* header = static_cast<Header*>(memory) - 1;
    const int sizeClass = header->sizeClass;
    if (sizeClass == DIRECT) {
        std::free(header);
        return;
    }
    std::lock_guard guard(_lock);
    FreeBlock*& head = _free[static_cast<std::size_t>(sizeClass)];
    // The link overwrites the header, so the class had to be read first; Allocate writes a new
    // header on reuse.
    head = new (header) FreeBlock{head};
}

std::size_t BlockPool::UsableSize(const void* memory) {
    return (static_cast<const Header*>(memory) - 1)->bytes - sizeof(Header);
}
