#pragma once
// The palette of red and blue ramps and its rotation through the VGA DAC.

#include <array>
#include <cstdint>

#include "platform/frame.h"

namespace trails {

// The base palette, one colour for each k from 1 to 255 (entry 0 is unused): dark to
// bright magenta, magenta to blue, blue to red, red to black, then black.
using RampColours = std::array<platform::PaletteEntry, 256>;

constexpr RampColours build_ramp_colours() {
    RampColours colours{};
    for (int k = 1; k <= 255; ++k) {
        int red = 0;
        int blue = 0;
        if (k <= 62) {
            red = k;
            blue = k;
        } else if (k <= 124) {
            red = 124 - k;
            blue = 62;
        } else if (k <= 186) {
            red = k - 124;
            blue = 186 - k;
        } else if (k <= 248) {
            red = 248 - k;
        }
        colours[k] = {static_cast<uint8_t>(red), 0, static_cast<uint8_t>(blue)};
    }
    return colours;
}

inline constexpr RampColours ramp_colours = build_ramp_colours();

// Writes one DAC entry: the index to the write index port, then red, green and blue.
void set_dac_entry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

// Entry (k + phase) mod 256 gets ramp colour k, for k = 1 to 255 in order; the entry
// whose index equals phase is left as it was.
void cycle_palette(uint8_t phase);

}  // namespace trails
