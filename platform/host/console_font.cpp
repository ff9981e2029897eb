#include "platform/host/console_font.h"

namespace platform::host {

// Until the font table is compiled in, every character draws as an empty cell.
const Glyph& console_glyph(uint8_t) {
    static constexpr Glyph blank{};
    return blank;
}

}  // namespace platform::host
