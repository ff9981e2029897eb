// VECCHECK.COM: a DOS program for the DOS tests that tells, in one line each, where
// vector 8 points, the largest count timer channel 0 shows (about its divisor) and how
// many BIOS clock ticks pass in 20 display refreshes, so that a batch file run after
// intro can say whether the timer was handed back as found.

#include <cstdint>

#include "platform/dos/text_output.h"
#include "platform/platform.h"

namespace {

using platform::dos::append_decimal;
using platform::dos::append_text;

constexpr uint16_t bios_data_segment = 0x40;
constexpr uint16_t bios_tick_count = 0x6C;
constexpr int refreshes_to_watch = 20;

char* append_hex(char* out, uint16_t value) {
    constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) *out++ = digits[(value >> shift) & 0xF];
    return out;
}

uint16_t bios_ticks() {
    const platform::Frame bios(bios_data_segment);
    return static_cast<uint16_t>(bios.read_byte(bios_tick_count) | bios.read_byte(bios_tick_count + 1) << 8);
}

// Channel 0's count, latched so that both bytes belong together.
uint16_t timer_count() {
    platform::out_port(platform::port::pit_command, 0x00);
    const uint8_t low = platform::in_port(platform::port::pit_channel0);
    const uint8_t high = platform::in_port(platform::port::pit_channel0);
    return static_cast<uint16_t>(high << 8 | low);
}

bool in_retrace() { return platform::in_port(platform::port::input_status) & platform::retrace_bit; }

}  // namespace

int main() {
    char line[96];
    const platform::InterruptVector vector = platform::get_interrupt_vector(platform::timer_interrupt);
    char* out = append_text(line, "vector 8: ");
    out = append_hex(out, vector.segment);
    *out++ = ':';
    out = append_hex(out, vector.offset);
    append_text(out, "\r\n$");
    platform::display_string(line);

    // The retrace is the clock here: it keeps time whatever the timer does.
    uint16_t largest_count = 0;
    const uint16_t first_tick = bios_ticks();
    bool was_in_retrace = in_retrace();
    for (int refreshes = 0; refreshes < refreshes_to_watch;) {
        const uint16_t count = timer_count();
        if (count > largest_count) largest_count = count;
        const bool now_in_retrace = in_retrace();
        if (now_in_retrace && !was_in_retrace) ++refreshes;
        was_in_retrace = now_in_retrace;
    }
    const uint16_t ticks = static_cast<uint16_t>(bios_ticks() - first_tick);

    out = append_text(line, "timer count: up to ");
    out = append_decimal(out, largest_count);
    out = append_text(out, "\r\nclock ticks in 20 refreshes: ");
    out = append_decimal(out, ticks);
    append_text(out, "\r\n$");
    platform::display_string(line);
    platform::terminate(0);
}
