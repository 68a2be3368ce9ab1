// Bullet's memory, kept for reuse: its arrays grow to new highs as play gets busier (more bodies falling at
// once, more contacts), and bodies change kind by leaving and joining the world.
#include <LinearMath/btAlignedAllocator.h>

#include <cstddef>

#include "platform/engine/BlockPool.h"
#include "platform/physics/PhysicsRecords.h"

namespace {
// Room for a busy level from the start; a further chunk is taken only when this runs out.
constexpr std::size_t CHUNK_BYTES = std::size_t{8} << 20;

BlockPool& Memory() {
    static BlockPool* pool =
        new BlockPool(CHUNK_BYTES);  // never destroyed: Bullet may free during static destruction
    return *pool;
}

void* Allocate(std::size_t size) {
    return Memory().Allocate(size);
}

void Release(void* memory) {
    Memory().Release(memory);
}

// Installed before anything can ask Bullet for memory, so every block it frees came from here.
const bool g_installed = (btAlignedAllocSetCustom(Allocate, Release), true);
}  // namespace

bool BulletMemoryInstalled() {
    return g_installed;
}
