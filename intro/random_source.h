#pragma once
// RandomSource: the 32-bit linear congruential generator that shapes the box field.

#include <cstdint>

namespace intro {

struct RandomSource {
    uint32_t state = 0;
};
inline RandomSource random_source;

int32_t random_draw();

}  // namespace intro
