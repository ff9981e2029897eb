#include "trails/trails_random.h"

namespace trails {

namespace {
constexpr uint32_t multiplier = 134775813;
}  // namespace

uint16_t random_below(uint16_t n) {
    trails_random.seed = trails_random.seed * multiplier + 1;  // mod 2^32 by unsigned wrap-around
    return static_cast<uint16_t>((uint64_t{trails_random.seed} * n) >> 32);
}

}  // namespace trails
