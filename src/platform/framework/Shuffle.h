#pragma once
// In-place Fisher-Yates shuffle with the engine's random generator, so a seed fixes the order.
#include <ranges>
#include <utility>

#include "platform/engine/Random.h"

template <class R>
requires std::ranges::random_access_range<R> && std::ranges::sized_range<R>
void Shuffle(R&& items) {
    const auto first = std::ranges::begin(items);
    for (int n = static_cast<int>(std::ranges::size(items)); n >= 2; --n) {
        using std::swap;
        swap(first[n - 1], first[Random::Range(0, n)]);
    }
}
