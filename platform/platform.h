#pragma once
// The machine as the three programs see it: the BIOS video service, the DOS services,
// the I/O ports, interrupt vector 8, the interrupt flag, memory reached through frame
// handles, heap frames and the end of the program. On this host an emulated PC stands
// behind every call (platform/machine/); a DOS build puts the real machine there.

#include <cstdint>

#include "platform/frame.h"

namespace platform {

// I/O ports the programs use.
namespace port {
inline constexpr uint16_t pic_command = 0x20;       // interrupt controller: end of interrupt
inline constexpr uint16_t pit_channel0 = 0x40;      // interval timer channel 0 divisor
inline constexpr uint16_t pit_command = 0x43;       // interval timer mode/command
inline constexpr uint16_t keyboard_data = 0x60;     // last scan code (XT set 1)
inline constexpr uint16_t opl_index = 0x388;        // OPL2 register index (write), status (read)
inline constexpr uint16_t opl_data = 0x389;         // OPL2 register data
inline constexpr uint16_t dac_write_index = 0x3C8;  // VGA DAC write index
inline constexpr uint16_t dac_data = 0x3C9;         // VGA DAC data: red, green, blue
inline constexpr uint16_t input_status = 0x3DA;     // VGA input status 1: bit 3 = vertical retrace
}  // namespace port

inline constexpr uint8_t retrace_bit = 0x08;
inline constexpr uint8_t end_of_interrupt = 0x20;

namespace video_mode {
inline constexpr uint8_t text_80x25 = 0x03;
inline constexpr uint8_t graphics_320x200 = 0x13;
}  // namespace video_mode

inline constexpr uint16_t video_segment = 0xA000;

// BIOS video service (int 0x10): function 0x00, set mode; function 0x02, cursor on page 0.
void set_video_mode(uint8_t mode);
void set_cursor_position(uint8_t row, uint8_t column);

// DOS services (int 0x21): function 0x09, the "$"-terminated string at the cursor;
// function 0x0C with 0x00, empty the type-ahead buffer; function 0x4C, terminate.
void display_string(const char* text);
void flush_keyboard();
[[noreturn]] void terminate(uint8_t exit_status);

uint8_t in_port(uint16_t port);
void out_port(uint16_t port, uint8_t value);

// The program's own interrupt handler, a function of its code.
using InterruptHandler = void (*)();
inline constexpr uint8_t timer_interrupt = 8;  // IRQ 0

// What an interrupt vector holds, kept by the program only to be put back: on the PC a
// far address (offset and segment), which need not lie in the program's code at all.
#if defined(PC_DOS)
struct InterruptVector {
    uint16_t offset = 0;
    uint16_t segment = 0;
    friend bool operator==(const InterruptVector&, const InterruptVector&) = default;
};
#else
struct InterruptVector {
    InterruptHandler handler = nullptr;
    friend bool operator==(const InterruptVector&, const InterruptVector&) = default;
};
#endif

InterruptVector get_interrupt_vector(uint8_t number);
// Points the vector at the program's handler, entered on the interrupt with interrupts off.
void set_interrupt_vector(uint8_t number, InterruptHandler handler);
// Puts back a vector that get_interrupt_vector returned, exactly as it was.
void restore_interrupt_vector(uint8_t number, InterruptVector vector);
void disable_interrupts();
void enable_interrupts();

// 64 KiB of memory from the start of a real-mode segment (0xA000: video memory).
Frame segment_frame(uint16_t segment);

// A 64000-byte block from the program's heap, or a null frame when memory is lacking.
Frame allocate_frame();

// The host's pacing point: waits for the start of the next vertical retrace on a host
// that would otherwise run an unpaced loop in a moment; does nothing on the PC.
void pacing_point();

// Starts the program: the host reads its own options from the command line, sets up
// the machine and its front end, runs entry and returns the process's exit status.
struct Program {
    const char* name;
    void (*entry)();
    bool makes_sound = false;  // writes the OPL2, so the window opens the sound device for it
};
int run_program(const Program& program, int argc, char** argv);

}  // namespace platform
