#pragma once
// The colour a 6-bit DAC level shows as on an 8-bit display.

#include <array>
#include <cstdint>
#include <cstring>

#include "platform/machine/default_palette.h"

namespace platform::pc {

// (v << 2) | (v >> 4): 0 stays 0 and 63 becomes 255.
constexpr uint8_t widen_dac_level(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// The DAC's 256 entries as a display's colour table, each entry colour(red, green, blue)
// of the widened levels: the one place the palette becomes 8-bit colours.
template <typename MakeColour>
auto widened_palette(const Palette& dac, MakeColour colour) {
    std::array<decltype(colour(uint8_t{}, uint8_t{}, uint8_t{})), 256> table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = colour(widen_dac_level(dac[i].red), widen_dac_level(dac[i].green), widen_dac_level(dac[i].blue));
    return table;
}

// Red, green and blue in this order in memory, then a zero byte: an RGB pixel that a
// 4-byte store writes at once (the next pixel's store covers the fourth byte).
inline uint32_t rgb_in_memory_order(uint8_t red, uint8_t green, uint8_t blue) {
    const uint8_t bytes[4] = {red, green, blue, 0};
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

}  // namespace platform::pc
