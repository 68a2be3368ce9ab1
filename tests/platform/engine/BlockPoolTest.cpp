/*
 * Checks that a block pool reuses released blocks within a size class and still serves requests
 * larger than its classes or one chunk. Blocks are filled with known bytes, so the tests also
 * exercise the memory and not just the pointers.
 */
#include "platform/engine/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool Aligned(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t) == 0;
}

TEST(BlockPoolTest, FreedBlocksServeTheNextRequestOfTheirSizeClass) {
    BlockPool pool(std::size_t{1} << 20);
    void* small = pool.Allocate(40);
    void* other = pool.Allocate(40);
    ASSERT_NE(small, nullptr);
    EXPECT_NE(small, other);
    EXPECT_TRUE(Aligned(small) && Aligned(other));
    std::memset(small, 0xab, 40);
    pool.Release(small);
    // Requests of 33 and 40 bytes share a class, as do 150 and 200 below, so the block just
    // released comes back.
    EXPECT_EQ(pool.Allocate(33), small);  // the same class
    void* larger = pool.Allocate(200);
    EXPECT_NE(larger, small);
    pool.Release(larger);
    EXPECT_EQ(pool.Allocate(150), larger);
    pool.Release(nullptr);
}

TEST(BlockPoolTest, BlocksBeyondTheLargestClassAndBeyondAChunkStillWork) {
    BlockPool pool(std::size_t{1} << 20);
    const std::size_t huge = (std::size_t{1} << BlockPool::MAX_SHIFT) + 1;
    void* direct = pool.Allocate(huge);
    ASSERT_NE(direct, nullptr);
    EXPECT_TRUE(Aligned(direct));
    std::memset(direct, 1, huge);
    pool.Release(direct);
    // More than one chunk's worth: new chunks are taken and no two live blocks overlap.
    std::vector<char*> blocks;
    for (int i = 0; i < 40; ++i) {
        auto* block = static_cast<char*>(pool.Allocate(60000));
        ASSERT_NE(block, nullptr);
        std::memset(block, i, 60000);
        blocks.push_back(block);
    }
    // Forty blocks of 60000 bytes need 2,400,000 bytes against chunks of 1,048,576. A block
    // overwritten by a later one would show the wrong index.
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i][59999], static_cast<char>(i));
    for (char* block : blocks) pool.Release(block);
}

}  // namespace
