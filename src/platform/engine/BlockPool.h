#pragma once
// Memory kept for reuse by one kind of user that allocates and frees blocks again and again (Bullet, the
// routines' frames). Every freed block goes to a free list of its power-of-two size class and serves the
// next request of that class; new blocks are carved from large chunks, so once a chunk is taken steady use
// never reaches the C heap. Chunks are kept until the pool goes (the program's own pools never go, as
// their users may free blocks while statics are destroyed). Safe to use from any thread.
#include <array>
#include <cstddef>
#include <mutex>

class BlockPool {
public:
    // Blocks of up to 2^MAX_SHIFT bytes come from the pool; larger ones from malloc directly.
    static constexpr int MIN_SHIFT = 5;
    static constexpr int MAX_SHIFT = 20;

    // chunkBytes: how much is taken from the C heap at a time (at least 2^MAX_SHIFT).
    explicit BlockPool(std::size_t chunkBytes) : _chunkBytes(chunkBytes) {}
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Aligned as malloc's blocks are; null when the C heap is out of memory.
    void* Allocate(std::size_t size);
    // A block of this pool, or null.
    void Release(void* memory);
    // How many bytes a block of this pool holds: at least what was asked for.
    static std::size_t UsableSize(const void* memory);

private:
    static constexpr int CLASS_COUNT = MAX_SHIFT - MIN_SHIFT + 1;
    struct FreeBlock {
        FreeBlock* next;
    };
    void* Carve(std::size_t bytes);

    std::size_t _chunkBytes;
    std::mutex _lock;
    std::array<FreeBlock*, CLASS_COUNT> _free{};
    char* _chunk = nullptr;  // where the next block is carved
    std::size_t _left = 0;
    void* _chunks = nullptr;  // the last chunk taken; each begins with a pointer to the one before
};
