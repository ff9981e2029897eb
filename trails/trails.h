#pragma once
// trails: a 10 x 10 gradient block bouncing along a fixed path and stamped every frame
// into a persistent trail, 1000 dots drifting over it (500 to the left, 500 down), and
// a palette of red and blue ramps turning one step per frame, for 2928 display refreshes.

#include <array>
#include <cstdint>

#include "platform/frame.h"

namespace trails {

inline constexpr int dots_per_drift = 500;
inline constexpr int16_t frames_to_show = 2928;
inline constexpr uint8_t dot_colour_offset = 62;  // ramp colour 62, bright magenta, under any phase
inline constexpr uint8_t out_of_memory_error = 203;

// A drifting dot, drawn at column x, row y - 1: x stays in 1 to 319, y in 1 to 199.
struct Dot {
    int16_t x = 0;
    int16_t y = 0;
};

// The moving block: it covers columns x + 1 to x + 10 and rows y to y + 9.
struct SmearBlock {
    int16_t x = 0;
    int16_t y = 0;
    int16_t vx = 0;
    int16_t vy = 0;
    int16_t state = 0;          // leg of the path, 0 to 4
    uint8_t colour_offset = 0;  // added to every stamped pixel: 0 or 128
};

struct TrailsState {
    std::array<Dot, dots_per_drift> left_dots{};  // move one pixel left per frame
    std::array<Dot, dots_per_drift> down_dots{};  // move one pixel down per frame
    SmearBlock smear_block;
    uint8_t palette_phase = 0;
    int16_t frame_count = 0;       // frames shown so far
    platform::Frame back_buffer;   // rebuilt whole every frame, then copied to the screen
    platform::Frame trail_buffer;  // the persistent trail; only the stamp writes to it
};
inline TrailsState trails_state;

// Where a run-time error was raised, as a DOS run-time reports it: a code segment
// counted from the program's first one, and an offset within it. The host build has
// no segmented code, so each heap request of start-up has a fixed logical address in
// trails' own code segment 0000, numbered in the order the requests are made.
struct CodeLocation {
    uint16_t segment = 0;
    uint16_t offset = 0;
};
inline constexpr CodeLocation back_buffer_request{0x0000, 0x0001};
inline constexpr CodeLocation trail_buffer_request{0x0000, 0x0002};

// The run-time's failure line: "Runtime error C at SSSS:OOOO." with a CR LF line end
// and the "$" that ends a console string.
using RuntimeErrorLine = std::array<char, 35>;
RuntimeErrorLine runtime_error_line(uint8_t code, CodeLocation where);

// Start-up: the dots, the two heap frames (or the run-time error 203 and the end),
// the cleared trail, the block's start, mode 0x13 and the first palette.
void place_dots();
void obtain_frames();
void start_up();

// The steps of one frame, in the order run_frame makes them.
void steer_block();  // the block's turns at the ends of its legs, and its change of leg
void move_block();
void stamp_block();
void draw_dots();
void wait_retrace();

// One whole frame; false once the last of the 2928 frames has been shown.
bool run_frame();

void trails_main();

}  // namespace trails
