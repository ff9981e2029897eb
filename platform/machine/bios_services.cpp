// The BIOS services of the emulated PC: int 0x10's mode set and cursor, the teletype
// that DOS's console output draws through in mode 0x13, and the IRQ 0 handler.

#include <cstring>

#include "platform/machine/console_font.h"
#include "platform/machine/machine.h"

namespace platform::pc {

// It keeps no time of day here, but acknowledges the interrupt so that the controller
// delivers the next one.
void default_timer_handler() { current_machine().out_port(port::pic_command, end_of_interrupt); }

// Mode 0x13 starts with video memory cleared and the default palette in the DAC.
void Machine::set_video_mode(uint8_t mode) {
    vga_.mode = mode;
    bios_.cursor_row = 0;
    bios_.cursor_column = 0;
    if (mode == video_mode::graphics_320x200) {
        std::memset(memory_.data() + video_linear, 0, frame_bytes);
        vga_.dac = {};
    }
}

void Machine::set_cursor_position(uint8_t row, uint8_t column) {
    bios_.cursor_row = row;
    bios_.cursor_column = column;
}

void Machine::teletype(char c) {
    switch (c) {
        case '\r': bios_.cursor_column = 0; return;
        case '\n': next_console_row(); return;
        case '\a': return;
        case '\b':
            if (bios_.cursor_column > 0) --bios_.cursor_column;
            return;
        default: break;
    }
    draw_glyph(static_cast<uint8_t>(c));
    if (++bios_.cursor_column == console_columns) {
        bios_.cursor_column = 0;
        next_console_row();
    }
}

// Past the last row the screen scrolls up by one text row, as the BIOS teletype does.
void Machine::next_console_row() {
    if (bios_.cursor_row + 1 < console_rows) {
        ++bios_.cursor_row;
        return;
    }
    uint8_t* video = memory_.data() + video_linear;
    constexpr size_t text_row_bytes = 8 * frame_width;
    std::memmove(video, video + text_row_bytes, frame_bytes - text_row_bytes);
    std::memset(video + frame_bytes - text_row_bytes, cell_background, text_row_bytes);
}

// Each character fills its whole cell: glyph pixels in the teletype colour, the rest in
// the background colour.
void Machine::draw_glyph(uint8_t character) {
    if (bios_.cursor_row >= console_rows || bios_.cursor_column >= console_columns) return;
    const Glyph& glyph = console_glyph(character);
    uint8_t* cell = memory_.data() + video_linear + bios_.cursor_row * 8 * frame_width + bios_.cursor_column * 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cell[y * frame_width + x] = (glyph[y] & (0x80 >> x)) ? teletype_colour : cell_background;
}

}  // namespace platform::pc
