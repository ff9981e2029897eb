#pragma once
// The probe build (PC_DOS_PROBE, never shipped) writes the run log's refresh, tick, opl
// and exit records to PROBE.LOG in the current folder, so that a run on DOS can be
// compared with the emulated PC's run record for record. In the shipped build every
// hook is empty.

#include <cstdint>

namespace platform::dos {

#if defined(PC_DOS_PROBE)
void probe_start();
void probe_port_read(uint16_t port, uint8_t value);
void probe_port_write(uint16_t port, uint8_t value);
void probe_mode_set(uint8_t mode);
void probe_cursor(uint8_t row, uint8_t column);
void probe_text(const char* text);  // a "$"-terminated console string at the cursor
void probe_pass();                  // the host's pacing point: the host records a refresh there
void probe_tick();                  // from the timer interrupt, before the program's handler
void probe_interrupt_end();
void probe_exit(uint8_t exit_status);
#else
inline void probe_start() {}
inline void probe_port_read(uint16_t, uint8_t) {}
inline void probe_port_write(uint16_t, uint8_t) {}
inline void probe_mode_set(uint8_t) {}
inline void probe_cursor(uint8_t, uint8_t) {}
inline void probe_text(const char*) {}
inline void probe_pass() {}
inline void probe_tick() {}
inline void probe_interrupt_end() {}
inline void probe_exit(uint8_t) {}
#endif

}  // namespace platform::dos
