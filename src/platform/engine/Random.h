#pragma once
// The engine's seedable random generator, one per process like the game expects.
#include <cstdint>

class Random {
public:
    // The state a run starts from unless it is given a seed.
    static constexpr std::uint64_t DEFAULT_SEED = 0x9E3779B97F4A7C15ull;

    static void InitState(std::uint64_t seed);
    // A seed from the operating system's entropy, different in every call.
    static std::uint64_t SystemSeed();
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // A float in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    // A float in [0, 1].
    static float Value();
};
