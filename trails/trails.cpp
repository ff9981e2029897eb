#include "trails/trails.h"

#include "platform/platform.h"
#include "trails/palette.h"
#include "trails/trails_random.h"

namespace trails {
namespace {

constexpr int16_t block_start_x = 75;
constexpr int16_t block_start_y = 20;
constexpr int block_size = 10;
constexpr uint8_t colour_offset_step = 128;

// Offset of (column, row) in a frame, in 16-bit arithmetic as on the PC.
uint16_t pixel_offset(int column, int row) { return static_cast<uint16_t>(row * platform::frame_width + column); }

char* append(char* out, const char* text) {
    while (*text) *out++ = *text++;
    return out;
}

char* append_decimal(char* out, uint8_t value) {
    if (value >= 100) *out++ = static_cast<char>('0' + value / 100);
    if (value >= 10) *out++ = static_cast<char>('0' + value / 10 % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

char* append_hex_word(char* out, uint16_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) *out++ = digits[(value >> shift) & 0xF];
    return out;
}

// Writes the failure line to the console and ends the program with the error's code.
[[noreturn]] void runtime_error(uint8_t code, CodeLocation where) {
    const RuntimeErrorLine line = runtime_error_line(code, where);
    platform::display_string(line.data());
    platform::terminate(code);
}

platform::Frame allocate_or_fail(CodeLocation request) {
    const platform::Frame frame = platform::allocate_frame();
    if (frame.is_null()) runtime_error(out_of_memory_error, request);
    return frame;
}

}  // namespace

RuntimeErrorLine runtime_error_line(uint8_t code, CodeLocation where) {
    RuntimeErrorLine line{};
    char* out = append(line.data(), "Runtime error ");
    out = append_decimal(out, code);
    out = append(out, " at ");
    out = append_hex_word(out, where.segment);
    *out++ = ':';
    out = append_hex_word(out, where.offset);
    append(out, ".\r\n$");
    return line;
}

// Four draws per i, in this order, before the next i.
void place_dots() {
    for (int i = 0; i < dots_per_drift; ++i) {
        trails_state.left_dots[i].x = static_cast<int16_t>(random_below(319) + 1);
        trails_state.left_dots[i].y = static_cast<int16_t>(random_below(199) + 1);
        trails_state.down_dots[i].x = static_cast<int16_t>(random_below(319) + 1);
        trails_state.down_dots[i].y = static_cast<int16_t>(random_below(199) + 1);
    }
}

void obtain_frames() {
    trails_state.back_buffer = allocate_or_fail(back_buffer_request);
    trails_state.trail_buffer = allocate_or_fail(trail_buffer_request);
}

void start_up() {
    place_dots();
    obtain_frames();
    trails_state.trail_buffer.fill_frame(0);  // BackBuffer is rebuilt before it is shown
    SmearBlock& block = trails_state.smear_block;
    block.x = block_start_x;
    block.y = block_start_y;
    block.vx = 1;
    block.vy = 2;
    platform::set_video_mode(platform::video_mode::graphics_320x200);
    cycle_palette(0);  // entry 0 keeps the mode set's black
}

// Each rule sees the state the earlier rules of the same frame left; state 4 lasts
// only until the last rule sends the block back to leg 0 with the other colour offset.
void steer_block() {
    SmearBlock& b = trails_state.smear_block;
    if (b.state == 0 && b.x > 309) b.vx = -1;
    if (b.state == 0 && b.y > 170) b.vy = -2;
    if (b.state == 0 && b.x > 100 && b.y < 23) b.state = 1;
    if (b.state == 1) {
        b.vx = -2;
        b.vy = 1;
    }
    if (b.state == 1 && b.x < 32) b.state = 2;
    if (b.state == 2) {
        b.vx = 1;
        b.vy = 0;
    }
    if (b.state == 2 && b.x > 270) b.state = 3;
    if (b.state == 3) {
        b.vx = -2;
        b.vy = -1;
    }
    if (b.state == 3 && b.y < 24) b.state = 4;
    if (b.state == 4) {
        b.colour_offset = static_cast<uint8_t>(b.colour_offset + colour_offset_step);
        b.vx = 1;
        b.vy = 2;
        b.state = 0;
    }
}

void move_block() {
    SmearBlock& b = trails_state.smear_block;
    b.x = static_cast<int16_t>(b.x + b.vx);
    b.y = static_cast<int16_t>(b.y + b.vy);
}

// A diagonal gradient: colour offset + i + j at row y + i - 1, column x + j.
void stamp_block() {
    const SmearBlock& b = trails_state.smear_block;
    for (int i = 1; i <= block_size; ++i)
        for (int j = 1; j <= block_size; ++j)
            trails_state.trail_buffer.write_byte(pixel_offset(b.x + j, b.y + i - 1),
                                                 static_cast<uint8_t>(b.colour_offset + i + j));
}

// Moves every dot, wrapping at the edges, then draws it; all dots of a frame share the
// index that shows ramp colour 62 under this frame's phase.
void draw_dots() {
    const uint8_t colour = static_cast<uint8_t>(trails_state.palette_phase + dot_colour_offset);
    for (int i = 0; i < dots_per_drift; ++i) {
        Dot& left = trails_state.left_dots[i];
        Dot& down = trails_state.down_dots[i];
        --left.x;
        ++down.y;
        if (left.x < 1) left.x = 319;
        if (down.y > 199) down.y = 1;
        trails_state.back_buffer.write_byte(pixel_offset(down.x, down.y - 1), colour);
        trails_state.back_buffer.write_byte(pixel_offset(left.x, left.y - 1), colour);
    }
}

// Waits out a retrace in progress, then waits for the next one to begin.
void wait_retrace() {
    while (platform::in_port(platform::port::input_status) & platform::retrace_bit) {}
    while (!(platform::in_port(platform::port::input_status) & platform::retrace_bit)) {}
}

bool run_frame() {
    ++trails_state.palette_phase;
    steer_block();
    move_block();
    stamp_block();
    trails_state.back_buffer.copy_frame_from(trails_state.trail_buffer);
    draw_dots();
    wait_retrace();
    cycle_palette(trails_state.palette_phase);  // right after the retrace starts
    platform::segment_frame(platform::video_segment).copy_frame_from(trails_state.back_buffer);
    ++trails_state.frame_count;
    return trails_state.frame_count < frames_to_show;
}

// The program leaves mode 0x13, its last frame and its palette as they are.
void trails_main() {
    start_up();
    while (run_frame()) {}
    platform::terminate(0);
}

}  // namespace trails
