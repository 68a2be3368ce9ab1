// SQLite's memory, kept for reuse: a write to the store, its page cache and its statements' working space
// take blocks from a pool instead of the C heap, so a value stored in the middle of play allocates nothing.
#include "platform/storage/SqliteMemory.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/engine/BlockPool.h"

namespace {
constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 20;

BlockPool& Memory() {
    static BlockPool* pool = new BlockPool(CHUNK_BYTES);  // never destroyed: SQLite may free at exit
    return *pool;
}

void* Allocate(int size) {
    return size > 0 ? Memory().Allocate(static_cast<std::size_t>(size)) : nullptr;
}

void Release(void* memory) {
    Memory().Release(memory);
}

void* Resize(void* memory, int size) {
    if (memory == nullptr) return Allocate(size);
    const std::size_t held = BlockPool::UsableSize(memory);
    if (size > 0 && static_cast<std::size_t>(size) <= held) return memory;
    void* moved = Allocate(size);
    if (moved == nullptr) return nullptr;  // SQLite keeps the old block on failure
    std::memcpy(moved, memory, std::min(held, static_cast<std::size_t>(size)));
    Release(memory);
    return moved;
}

int Size(void* memory) {
    return memory != nullptr ? static_cast<int>(BlockPool::UsableSize(memory)) : 0;
}

int Roundup(int size) {
    return (size + 7) & ~7;
}

int Init(void*) {
    return SQLITE_OK;
}

void Shutdown(void*) {}

const sqlite3_mem_methods METHODS = {Allocate, Release, Resize, Size, Roundup, Init, Shutdown, nullptr};

// Before main, so before any database is opened: SQLite takes its memory methods only before it starts.
const bool g_installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &METHODS) == SQLITE_OK;
}  // namespace

bool SqliteMemoryInstalled() {
    return g_installed;
}
