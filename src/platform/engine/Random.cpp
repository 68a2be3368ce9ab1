#include "platform/engine/Random.h"

#include <sys/random.h>

#include <chrono>

namespace {
// splitmix64: tiny, fast and well distributed; good enough for gameplay.
std::uint64_t g_state = Random::DEFAULT_SEED;

std::uint64_t Next() {
    std::uint64_t z = (g_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
    g_state = seed;
}

std::uint64_t Random::SystemSeed() {
    std::uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, 0) == static_cast<ssize_t>(sizeof seed)) return seed;
    // Without the system's entropy (a kernel before 3.17, a sandbox) the steady clock still differs between
    // runs, which is all a seed needs here.
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           DEFAULT_SEED;
}

int Random::Range(int minInclusive, int maxExclusive) {
    // An empty range returns without consuming a draw.
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits first, because the span of two ints can exceed an int.
    auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<std::int64_t>(Next() % span));
}

float Random::Value() {
    // Keeps the top 24 bits, which a float holds exactly; dividing by 2^24 - 1 makes the largest
    // draw exactly 1.
    return static_cast<float>(Next() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}
