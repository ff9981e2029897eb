#pragma once
// The 8 × 8 glyphs of the console: one byte per row, top row first, bit 7 leftmost.

#include <array>
#include <cstdint>

namespace platform::pc {

using Glyph = std::array<uint8_t, 8>;

// The glyph of every code page 437 character as a VGA BIOS draws it in its 8 × 8 set,
// converted at build time from a console font (console_font_table.cpp in the build tree).
extern const std::array<Glyph, 256> console_font_table;

const Glyph& console_glyph(uint8_t character);

}  // namespace platform::pc
