/*
 * Loads the ramp colours into the VGA DAC through its ports, shifted by a phase.
 */
#include "trails/palette.h"

#include "platform/platform.h"

namespace trails {

void set_dac_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
    platform::out_port(platform::port::dac_write_index, index);
    platform::out_port(platform::port::dac_data, red);
    platform::out_port(platform::port::dac_data, green);
    platform::out_port(platform::port::dac_data, blue);
}

void cycle_palette(uint8_t phase) {
    for (int k = 1; k <= 255; ++k) {
        const platform::PaletteEntry& colour = ramp_colours[k];
        // The cast wraps the index: k 200 at phase 100 writes entry 44.
        set_dac_entry(static_cast<uint8_t>(k + phase), colour.red, colour.green, colour.blue);
    }
}

}  // namespace trails
