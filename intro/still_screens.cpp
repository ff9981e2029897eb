#include "intro/still_screens.h"

#include "intro/frame_buffers.h"
#include "platform/platform.h"

namespace intro {
namespace {

template <std::size_t count>
void print_lines(const std::array<ScreenLine, count>& lines) {
    for (const ScreenLine& line : lines) {
        platform::set_cursor_position(line.row, line.column);
        platform::display_string(line.text);
    }
}

// Counts retraces in hold_count until it reaches 500, from whatever value it holds.
void hold_screen() {
    do {
        wait_retrace();
        ++still_screens.hold_count;
    } while (still_screens.hold_count != screen_hold_retraces);
}

void write_dac_level(uint8_t level) {
    for (int component = 0; component < 3; ++component) platform::out_port(platform::port::dac_data, level);
}

}  // namespace

// Row by row, so each pixel's offset is the one before it plus one: the row start
// table's entry of the row, as the table holds frame_width × y.
void draw_xor_backdrop() {
    platform::Frame video = platform::segment_frame(platform::video_segment);
    uint16_t offset = 0;
    for (uint16_t y = 0; y < platform::frame_height; ++y)
        for (uint16_t x = 0; x < platform::frame_width; ++x) video.write_byte(offset++, static_cast<uint8_t>(x ^ y));
}

void show_title_screen() {
    draw_xor_backdrop();
    print_lines(title_lines);
    hold_screen();
}

// Entries 0 to 254 step from black up to level 59, two retraces a step; then entry 0
// goes back to black.
void fade_to_white() {
    for (uint8_t level = 0; level < fade_steps; ++level) {
        wait_retrace();
        wait_retrace();
        platform::out_port(platform::port::dac_write_index, 0);
        for (uint16_t entry = 0; entry < fade_entries; ++entry) write_dac_level(level);
    }
    platform::out_port(platform::port::dac_write_index, 0);
    write_dac_level(0);
}

// The mode set clears the screen and brings back the default palette after the fade.
void show_closing_screen() {
    platform::set_video_mode(platform::video_mode::graphics_320x200);
    draw_xor_backdrop();
    print_lines(closing_lines);
    still_screens.hold_count = 0;
    hold_screen();
}

}  // namespace intro
