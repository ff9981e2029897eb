#include "intro/sine_table.h"

#include <cfenv>
#include <cmath>
#include <numbers>

namespace intro {

namespace {
constexpr double amplitude = 128.0;
}

// The angle is accumulated step by step and each product rounded to nearest, ties to
// even. No product 128 · sin lies within 0.003 of a half, so double precision gives the
// same entries as the extended precision the table was first built with.
void build_sine_table(int32_t* destination, uint16_t count) {
    std::fesetround(FE_TONEAREST);
    const double step = (std::numbers::pi + std::numbers::pi) / count;
    double angle = 0.0;
    for (uint16_t i = 0; i < count; ++i) {
        const auto n = static_cast<int32_t>(std::nearbyint(std::sin(angle) * amplitude));
        angle += step;
        destination[i] = static_cast<int16_t>(n);
    }
}

}  // namespace intro
