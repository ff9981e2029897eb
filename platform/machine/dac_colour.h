#pragma once
// The colour a 6-bit DAC level shows as on an 8-bit display.

#include <cstdint>

namespace platform::host {

// (v << 2) | (v >> 4): 0 stays 0 and 63 becomes 255.
constexpr uint8_t widen_dac_level(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

}  // namespace platform::host
