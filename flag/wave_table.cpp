#include "flag/wave_table.h"

#include <cmath>
#include <numbers>

namespace flag {

// Each entry is formed in a fixed order: 4i, times π, divided by 255, sine, times 10,
// rounded half away from zero, plus 10. No value of 10 · sin lies near a half, so double
// precision gives the same table as the 40-bit mantissa it was first computed with.
void build_wave_table() {
    for (std::size_t i = 0; i < wave_table.size(); ++i) {
        const double angle = 4.0 * static_cast<double>(i) * std::numbers::pi / 255.0;
        const auto displacement = static_cast<int32_t>(std::lround(10.0 * std::sin(angle)));
        wave_table[i] = static_cast<uint16_t>(displacement + 10);
    }
}

}  // namespace flag
