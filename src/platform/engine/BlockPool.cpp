#include "platform/engine/BlockPool.h"

#include <bit>
#include <cstdlib>
#include <new>

namespace {
// Before each block, keeping what follows aligned as malloc's blocks are.
struct alignas(std::max_align_t) Header {
    int sizeClass;
};
constexpr int DIRECT = -1;  // the size class of a block taken from malloc directly

int ClassOf(std::size_t bytes) {
    const int shift = static_cast<int>(std::bit_width(bytes - 1));
    return shift <= BlockPool::MIN_SHIFT ? 0 : shift - BlockPool::MIN_SHIFT;
}
}  // namespace

void* BlockPool::Carve(std::size_t bytes) {
    if (_left < bytes) {
        _chunk = static_cast<char*>(std::malloc(_chunkBytes));
        if (_chunk == nullptr) return nullptr;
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
    auto* header = new (raw) Header{sizeClass >= CLASS_COUNT ? DIRECT : sizeClass};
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
    head = new (header) FreeBlock{head};
}
