#pragma once
// The window's schedule: when each moment of virtual time is due on the wall clock, and
// which of the machine's 70.086 Hz refreshes a display of another rate gets to show.

#include <chrono>
#include <cstdint>

#include "platform/machine/virtual_time.h"

namespace platform::pc::window {

// Wall-clock time from the start of the run at which virtual time t is due.
std::chrono::nanoseconds wall_offset(VirtualTime t);

// Whether refresh n is presented on a display of display_hz (0: unknown or variable).
// Each display period shows the newest refresh due within it, so a slower display drops
// refreshes and a faster one repeats them, evenly, and the machine never waits for it.
bool display_shows_refresh(int64_t n, int display_hz);

}  // namespace platform::pc::window
