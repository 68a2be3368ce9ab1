/*
 * Tests that Shuffle reorders items in place, without loss and without favouring an order. The
 * generator is shared static state, so every test seeds it first and gets the same result on each
 * run.
 */
#include "platform/framework/Shuffle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <span>
#include <vector>

namespace {

std::vector<int> Identity(int count) {
    std::vector<int> items(static_cast<size_t>(count));
    std::iota(items.begin(), items.end(), 0);
    return items;
}

std::vector<int> Shuffled(std::uint64_t seed, int count) {
    std::vector<int> items = Identity(count);
    Random::InitState(seed);
    Shuffle(items);
    return items;
}

TEST(ShuffleTest, IsAPermutationFixedByTheSeed) {
    const std::vector<int> a = Shuffled(7, 50);
    EXPECT_EQ(a, Shuffled(7, 50));
    // With 50 items, two seeds giving the same order by chance is practically ruled out.
    EXPECT_NE(a, Shuffled(8, 50));
    std::vector<int> sorted = a;
    std::ranges::sort(sorted);
    EXPECT_EQ(sorted, Identity(50));
    EXPECT_NE(a, Identity(50));
    // No items and a single item are the smallest inputs, and both must come back unchanged.
    EXPECT_TRUE(Shuffled(7, 0).empty());
    EXPECT_EQ(Shuffled(7, 1), std::vector<int>{0});
}

TEST(ShuffleTest, EveryOrderIsAboutEquallyLikely) {
    // An off-by-one in the swap range still gives permutations, but never leaves an element in place.
    Random::InitState(99);
    std::map<std::array<int, 3>, int> seen;
    for (int i = 0; i < 6000; ++i) {
        std::array<int, 3> items{0, 1, 2};
        Shuffle(items);
        ++seen[items];
    }
    ASSERT_EQ(seen.size(), 6u);
    // 6000 shuffles over 6 orders give about 1000 each. The spread by chance is about 29, so 150
    // leaves ample room.
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, 1000, 150);
}

TEST(ShuffleTest, WorksThroughASpan) {
    std::vector<int> items{1, 2, 3, 4, 5, 6, 7, 8};
    Random::InitState(3);
    // The span is only a view, so the shuffle changes the vector itself, and only from index 2 on.
    Shuffle(std::span<int>(items).subspan(2));
    EXPECT_EQ(items[0], 1);
    EXPECT_EQ(items[1], 2);
    std::vector<int> tail(items.begin() + 2, items.end());
    std::ranges::sort(tail);
    EXPECT_EQ(tail, (std::vector<int>{3, 4, 5, 6, 7, 8}));
}

}  // namespace
