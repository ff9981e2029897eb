#pragma once
// TrailsRandom: the run-time library's linear congruential generator, which places the
// dots. Its seed is never taken from the clock, so every run draws the same numbers.

#include <cstdint>

namespace trails {

struct TrailsRandom {
    uint32_t seed = 0;
};
inline TrailsRandom trails_random;

// Advances the seed one step and gives a number in 0 to n - 1: the high 16 bits of the
// 48-bit product of the new seed and n.
uint16_t random_below(uint16_t n);

}  // namespace trails
