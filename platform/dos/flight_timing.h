#pragma once
// The timing build (PC_DOS_TIMING, never shipped) counts the flight's passes against
// the program's own timer interrupts and writes them to TIMING.TXT at the end, so that
// the flight's speed is measured on the machine itself. In other builds every hook is
// empty.

#include <cstdint>

namespace platform::dos {

#if defined(PC_DOS_TIMING)
void timing_tick();
void timing_pass();
void timing_exit();
#else
inline void timing_tick() {}
inline void timing_pass() {}
inline void timing_exit() {}
#endif

}  // namespace platform::dos
