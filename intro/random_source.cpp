#include "intro/random_source.h"

namespace intro {

namespace {
constexpr uint32_t multiplier = 0x41FBF0E7;
constexpr uint32_t increment = 0x17B99;
}  // namespace

int32_t random_draw() {
    random_source.state = random_source.state * multiplier + increment;
    const auto r = static_cast<int32_t>((random_source.state >> 15) & 0x1FFF);
    return r - 4096;
}

}  // namespace intro
