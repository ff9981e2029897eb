#pragma once
// The VGA as the programs reach it: the video mode, the DAC with its write index, and
// input status register 1 with the vertical retrace bit. Video memory itself is part of
// the machine's memory at segment 0xA000.

#include <cstdint>

#include "platform/machine/default_palette.h"
#include "platform/machine/virtual_time.h"
#include "platform/platform.h"

namespace platform::pc {

// Input status register 1 (port 0x3DA, read):
//
//   ----x---  vertical retrace: 1 from the start of a retrace for its 2 scan lines
//   -------x  display disabled: 1 while the beam is blanked (here: during the retrace)
//   xxxx-xx-  not modelled, read as 0
inline constexpr uint8_t display_disabled_bit = 0x01;
constexpr uint8_t input_status_register(bool during_retrace) {
    return during_retrace ? static_cast<uint8_t>(retrace_bit | display_disabled_bit) : uint8_t{0};
}
constexpr bool in_vertical_retrace(VirtualTime t) { return t >= refresh_period && t % refresh_period < retrace_length; }
// The next time the retrace bit changes after t.
constexpr VirtualTime next_retrace_edge(VirtualTime t) {
    const VirtualTime frame_start = t / refresh_period * refresh_period;
    return in_vertical_retrace(t) ? frame_start + retrace_length : frame_start + refresh_period;
}

// The DAC: 256 entries of three 6-bit levels. A write to 0x3C8 sets the entry that the
// next writes to 0x3C9 fill, red, green, then blue, the index moving on after blue.
struct Dac {
    Palette entries = default_vga_palette();
    uint8_t write_index = 0;
    uint8_t component = 0;  // 0 red, 1 green, 2 blue: which level the next data write sets

    void set_write_index(uint8_t index) {
        write_index = index;
        component = 0;
    }
    void write_data(uint8_t value);
};

struct Vga {
    uint8_t mode = video_mode::text_80x25;
    Dac dac;
    int64_t retraces = 0;  // retraces begun since the machine started
    // The last read of the status register, to tell a polling loop from a single read.
    bool status_read_before = false;
    VirtualTime last_status_time = 0;
    uint8_t last_status_value = 0;

    // Its ports: 0x3C8 and 0x3C9 to the DAC, 0x3DA from input status register 1, which
    // a polling program reads against the machine's clock (its now() and advance_to()).
    static constexpr bool claims(uint16_t port) {
        return port == port::dac_write_index || port == port::dac_data || port == port::input_status;
    }
    template <typename Clock>
    uint8_t read_port(uint16_t port, Clock& clock) {
        return port == port::input_status ? read_input_status(clock) : uint8_t{0xFF};
    }
    void write_port(uint16_t port, uint8_t value) {
        if (port == port::dac_data)
            dac.write_data(value);
        else if (port == port::dac_write_index)
            dac.set_write_index(value);
    }
    // A program that reads the same status twice with no time passing between is polling
    // for a change: time moves to the next edge of the retrace bit, so a retrace wait ends
    // exactly at the start of a retrace and a read inside a retrace first waits for its end.
    template <typename Clock>
    uint8_t read_input_status(Clock& clock) {
        uint8_t status = input_status_register(in_vertical_retrace(clock.now()));
        if (status_read_before && last_status_time == clock.now() && last_status_value == status) {
            clock.advance_to(next_retrace_edge(clock.now()));
            status = input_status_register(in_vertical_retrace(clock.now()));
        }
        status_read_before = true;
        last_status_time = clock.now();
        last_status_value = status;
        return status;
    }
};

}  // namespace platform::pc
