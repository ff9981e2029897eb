#pragma once
// WaveTable: the displacement, 0 to 20 pixels, that the two travelling waves give a dot:
// 10 + round(10 · sin(4πi / 255)), two whole sine periods over 255 entries.

#include <array>
#include <cstdint>

namespace flag {

using WaveTable = std::array<uint16_t, 256>;
inline WaveTable wave_table{};

// The one use of real arithmetic in the program, at start-up.
void build_wave_table();

}  // namespace flag
