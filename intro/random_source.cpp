/*
 * Steps one shared 32-bit state, wrapping modulo 2^32, so call order fixes each draw.
 */
#include "intro/random_source.h"

namespace intro {

int32_t random_draw() {
    random_source.state = random_source.state * random_multiplier + random_increment;
    const auto r = static_cast<int32_t>((random_source.state >> 15) & 0x1FFF);
    return r - 4096;
}

}  // namespace intro
