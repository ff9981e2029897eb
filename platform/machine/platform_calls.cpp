// The platform interface on this host: every call acts on the current emulated PC.

#include "platform/machine/machine.h"
#include "platform/platform.h"

namespace platform {

using pc::current_machine;

// As with every call here, a MachineScope must be alive: current_machine() dereferences the
// pointer it sets, which is null outside any scope.
void set_video_mode(uint8_t mode) { current_machine().set_video_mode(mode); }
void set_cursor_position(uint8_t row, uint8_t column) { current_machine().set_cursor_position(row, column); }
void display_string(const char* text) { current_machine().display_string(text); }
void flush_keyboard() { current_machine().flush_keyboard(); }
// Leaves by throwing ProgramEnded, so the caller's destructors run but nothing after the call
// does.
void terminate(uint8_t exit_status) { current_machine().terminate(exit_status); }
// Polling the retrace status port moves the clock, so timer handlers can run inside this read.
uint8_t in_port(uint16_t port) { return current_machine().in_port(port); }
void out_port(uint16_t port, uint8_t value) { current_machine().out_port(port, value); }
InterruptVector get_interrupt_vector(uint8_t number) { return {current_machine().interrupt_vector(number)}; }
void set_interrupt_vector(uint8_t number, InterruptHandler handler) {
    current_machine().set_interrupt_vector(number, handler);
}
void restore_interrupt_vector(uint8_t number, InterruptVector vector) {
    current_machine().set_interrupt_vector(number, vector.handler);
}
void disable_interrupts() { current_machine().disable_interrupts(); }
// A timer interrupt held while the flag was off can run its handler before this returns.
void enable_interrupts() { current_machine().enable_interrupts(); }
Frame segment_frame(uint16_t segment) { return current_machine().segment_frame(segment); }
Frame allocate_frame() { return current_machine().allocate_frame(); }
// Throws RunStopped instead of returning once a stop is requested.
void pacing_point() { current_machine().wait_for_next_retrace(); }

}  // namespace platform
