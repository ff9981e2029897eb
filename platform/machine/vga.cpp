#include "platform/machine/vga.h"

namespace platform::host {

void Dac::write_data(uint8_t value) {
    PaletteEntry& entry = entries[write_index];
    const uint8_t level = value & 0x3F;
    if (component == 0) entry.red = level;
    if (component == 1) entry.green = level;
    if (component == 2) entry.blue = level;
    if (++component == 3) {
        component = 0;
        ++write_index;
    }
}

// A program that reads the same status twice with no time passing between is polling
// for a change: time moves to the next edge of the retrace bit, so a retrace wait ends
// exactly at the start of a retrace and a read inside a retrace first waits for its end.
uint8_t Vga::read_input_status(MachineClock& clock) {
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

}  // namespace platform::host
