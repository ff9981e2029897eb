#pragma once
// RandomSource: the 32-bit linear congruential generator that shapes the box field. It
// starts at 0 on every run, so the field is the same every time.

#include <cstdint>

namespace intro {

struct RandomSource {
    uint32_t state = 0;
};
inline RandomSource random_source;

inline constexpr uint32_t random_multiplier = 0x41FBF0E7;
inline constexpr uint32_t random_increment = 0x17B99;

// The next draw: bits 15 to 27 of the new state, less 4096 (−4096 to 4095).
int32_t random_draw();

}  // namespace intro
