#include "flag/waving_flag.h"

#include "flag/wave_table.h"
#include "platform/platform.h"

namespace flag {
namespace {

// Waits out a retrace in progress, then waits for the next one to begin.
void wait_retrace() {
    while (platform::in_port(platform::port::input_status) & platform::retrace_bit) {}
    while (!(platform::in_port(platform::port::input_status) & platform::retrace_bit)) {}
}

void colour_columns(uint16_t first, uint16_t last, uint8_t colour) {
    for (uint16_t x = first; x <= last; ++x) flag_state.flag_grid[x].fill(colour);
}

void colour_rows(uint16_t first, uint16_t last, uint8_t colour) {
    for (auto& column : flag_state.flag_grid)
        for (uint16_t y = first; y <= last; ++y) column[y] = colour;
}

// Where dot (x, y) lands in video memory at the current phase. All of it is unsigned
// 16-bit and never overflows: the largest sum is 11754, the largest offset 61110.
uint16_t dot_offset(uint16_t x, uint16_t y) {
    const uint16_t phase = flag_state.wave_phase;
    const auto across = static_cast<uint16_t>((125 * x + phase + 125 * y) % phase_period);
    const auto down = static_cast<uint16_t>((4 * x + phase + 126 * y) % phase_period);
    const auto column = static_cast<uint16_t>(dot_spacing * x + wave_table[across]);
    const auto row = static_cast<uint16_t>(dot_spacing * y + wave_table[down]);
    return static_cast<uint16_t>(platform::frame_width * row + column);
}

}  // namespace

void build_flag_grid() {
    colour_columns(0, flag_columns - 1, white);
    colour_columns(0, 15, light_red);
    colour_columns(28, flag_columns - 1, light_red);
    colour_rows(11, 22, white);
    colour_columns(20, 23, light_blue);
    colour_rows(15, 18, light_blue);
}

void draw_flag_frame() {
    platform::Frame video = platform::segment_frame(platform::video_segment);
    for (uint16_t x = 0; x < flag_columns; ++x) {
        for (uint16_t y = flag_rows; y-- > 0;) {
            uint16_t& offset = flag_state.dot_offsets[x][y];
            video.write_byte(offset, 0);
            offset = dot_offset(x, y);
            video.write_byte(offset, flag_state.flag_grid[x][y]);
        }
    }
    flag_state.wave_phase = static_cast<uint16_t>((flag_state.wave_phase + phase_step) % phase_period);
}

void run_flag() {
    build_flag_grid();
    do {
        ++flag_state.frame_count;
        wait_retrace();
        draw_flag_frame();
    } while (flag_state.frame_count != flag_frames);
}

}  // namespace flag
