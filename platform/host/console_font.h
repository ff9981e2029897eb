#pragma once
// The 8 × 8 glyphs of the console: one byte per row, top row first, bit 7 leftmost.

#include <array>
#include <cstdint>

namespace platform::host {

using Glyph = std::array<uint8_t, 8>;

const Glyph& console_glyph(uint8_t character);

}  // namespace platform::host
