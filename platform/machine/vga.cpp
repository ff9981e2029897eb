/*
 * Takes palette levels byte by byte into the DAC's current entry.
 */
#include "platform/machine/vga.h"

namespace platform::pc {

void Dac::write_data(uint8_t value) {
    PaletteEntry& entry = entries[write_index];
    const uint8_t level = value & 0x3F;
    if (component == 0) entry.red = level;
    if (component == 1) entry.green = level;
    if (component == 2) entry.blue = level;
    if (++component == 3) {
        component = 0;
        // Being a uint8_t, the index wraps from 255 to 0.
        ++write_index;
    }
}

}  // namespace platform::pc
