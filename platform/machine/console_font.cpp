/*
 * Indexes the 256-entry glyph table, which any uint8_t stays within.
 */
#include "platform/machine/console_font.h"

namespace platform::pc {

const Glyph& console_glyph(uint8_t character) { return console_font_table[character]; }

}  // namespace platform::pc
