#pragma once
// The waving flag: 59 × 35 dots of a red field with a white-bordered blue cross, each
// pushed right and down by the wave table and drawn straight into video memory, one
// frame per retrace, every dot erased where it was last drawn before it is drawn anew.

#include <array>
#include <cstdint>

namespace flag {

inline constexpr uint16_t flag_columns = 59;
inline constexpr uint16_t flag_rows = 35;
inline constexpr uint16_t flag_frames = 700;
inline constexpr uint16_t dot_spacing = 5;  // pixels between neighbouring grid points
inline constexpr uint16_t phase_period = 255;
inline constexpr uint16_t phase_step = 2;

// Palette indices of the default palette that the mode set loads.
inline constexpr uint8_t light_red = 12;
inline constexpr uint8_t white = 15;
inline constexpr uint8_t light_blue = 9;

// Indexed [x][y]: x the column of the flag, y its row.
using FlagGrid = std::array<std::array<uint8_t, flag_rows>, flag_columns>;
using DotOffsets = std::array<std::array<uint16_t, flag_rows>, flag_columns>;

struct FlagState {
    FlagGrid flag_grid{};
    // Where each dot was last drawn. Before frame 1 every dot "was" at offset 0, pixel
    // (0, 0): no dot of frame 1 lands there and the mode set has cleared it, so the first
    // erase changes nothing.
    DotOffsets dot_offsets{};
    uint16_t wave_phase = 0;   // 0 to 254
    uint16_t frame_count = 0;  // frames shown so far
};
inline FlagState flag_state;

// Colours the grid: the red field, the white cross, the blue cross within it.
void build_flag_grid();

// One frame after its retrace: every dot erased and drawn at its new place, x outer and
// y from the bottom row up, then the phase moves on by 2 modulo 255.
void draw_flag_frame();

// Builds the grid and shows the 700 frames, each at the start of a retrace.
void run_flag();

}  // namespace flag
