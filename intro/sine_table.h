#pragma once
// SineTable: two copies of one period of round(128 · sin(2πi / 1024)).

#include <array>
#include <cstdint>

namespace intro {

using SineTable = std::array<int32_t, 2048>;
inline SineTable sine_table{};

void build_sine_table(int32_t* destination, uint16_t count);

}  // namespace intro
