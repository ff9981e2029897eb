#pragma once
// The BIOS of the emulated PC, apart from its hardware: the video service's cursor and
// the teletype that draws characters into mode 0x13's video memory, the type-ahead
// buffer that the keyboard interrupt fills, and the IRQ 0 handler a program finds in
// vector 8. The services themselves are the machine's calls in bios_services.cpp.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform::pc {

// Mode 0x13's text: 40 × 25 cells of 8 × 8 pixels, glyphs in the colour that DOS's
// console output hands the teletype, on colour 0.
inline constexpr uint8_t console_columns = 40;
inline constexpr uint8_t console_rows = 25;
inline constexpr uint8_t teletype_colour = 7;
inline constexpr uint8_t cell_background = 0;

struct BiosState {
    uint8_t cursor_row = 0;
    uint8_t cursor_column = 0;
    std::deque<uint8_t> type_ahead;  // make codes waiting to be read, oldest first
};

inline constexpr size_t type_ahead_capacity = 15;

// The BIOS handler of IRQ 0 as the program finds it in vector 8.
void default_timer_handler();

}  // namespace platform::pc
