// The timing build: passes and timer interrupts counted, written at the end as
//   passes P ticks T
// where T is the number of interrupts between the first pass and the last, so that at
// the timer's rate R a second the flight ran (P - 1) × R / T passes a second.

#include "platform/dos/flight_timing.h"

#include "platform/dos/real_mode.h"
#include "platform/dos/text_output.h"

namespace platform::dos {
namespace {

volatile uint32_t ticks;
uint32_t passes;
uint32_t first_pass_tick;
uint32_t last_pass_tick;

}  // namespace

void timing_tick() { ticks = ticks + 1; }

void timing_pass() {
    const uint32_t now = ticks;
    if (passes++ == 0) first_pass_tick = now;
    last_pass_tick = now;
}

void timing_exit() {
    char line[48];
    char* end = append_text(line, "passes ");
    end = append_decimal(end, passes);
    end = append_text(end, " ticks ");
    end = append_decimal(end, last_pass_tick - first_pass_tick);
    end = append_text(end, "\r\n");
    const DosResult created = dos_call(0x3C00, 0, 0, reinterpret_cast<uint32_t>("TIMING.TXT"));
    if (created.failed) return;
    dos_call(0x4000, created.ax, static_cast<uint16_t>(end - line), reinterpret_cast<uint32_t>(line));
    dos_call(0x3E00, created.ax);
}

}  // namespace platform::dos
