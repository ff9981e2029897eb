#pragma once
// The two bytes of a 16-bit word, as an 8-bit port or a byte table takes them: the low
// byte first, then the high byte.

#include <cstdint>

namespace platform {

constexpr uint8_t low_byte(uint16_t word) { return static_cast<uint8_t>(word & 0xFF); }
constexpr uint8_t high_byte(uint16_t word) { return static_cast<uint8_t>(word >> 8); }
constexpr uint16_t word_of(uint8_t low, uint8_t high) { return static_cast<uint16_t>(low | high << 8); }

}  // namespace platform
