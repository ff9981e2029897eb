#pragma once
// SineTable: two copies of one period of round(128 · sin(2πi / 1024)), and the angle
// convention of the flight: 4096 units to a turn, angle a reading its sine at entry
// a / 4 and its cosine a quarter turn further on, at entry a / 4 + 256.

#include <array>
#include <cstdint>

namespace intro {

inline constexpr uint16_t sine_period = 1024;
inline constexpr uint16_t angle_mask = 0xFFF;  // keeps an angle within one turn

using SineTable = std::array<int32_t, 2 * sine_period>;
inline SineTable sine_table{};

// Fills count entries from destination with one period of sines scaled by 128.
void build_sine_table(int32_t* destination, uint16_t count);

// The sine and cosine of an angle (0 to 0xFFC), scaled by 128. The cosine of an angle
// of 0xC00 or more reads the second copy, so no wrap is needed.
inline int32_t sine_of(uint16_t angle) { return sine_table[angle >> 2]; }
inline int32_t cosine_of(uint16_t angle) { return sine_table[(angle >> 2) + sine_period / 4]; }

}  // namespace intro
