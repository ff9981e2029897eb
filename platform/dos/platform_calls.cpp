// The platform interface on a real PC under DOS, in real mode: BIOS and DOS services,
// port instructions, the interrupt flag, vector 8 through the timer trampoline, frames
// over far memory and heap frames from DOS.

#include "platform/dos/flight_timing.h"
#include "platform/dos/probe.h"
#include "platform/dos/real_mode.h"
#include "platform/dos/start_up.h"
#include "platform/platform.h"

namespace platform {

using namespace dos;

namespace {

constexpr uint16_t psp_block_end = 0x02;  // the segment just past the program's memory block
constexpr uint16_t frame_paragraphs = (frame_bytes + 15) / 16;
constexpr uint8_t not_enough_memory = 8;  // DOS's error code for a block too small

bool block_shrunk = false;

// A frame that is not video memory must lie inside the program's own block, past its image.
// In 16-bit arithmetic, each subtraction made only where it cannot wrap.
bool frame_is_ours(uint16_t segment) {
    if (segment == video_segment) return true;
    const uint16_t code = code_segment();
    const uint16_t block_end = psp_word(psp_block_end);
    return segment >= code && static_cast<uint16_t>(segment - code) >= program_paragraphs() &&
           block_end >= frame_paragraphs && segment <= static_cast<uint16_t>(block_end - frame_paragraphs);
}

}  // namespace

void set_video_mode(uint8_t mode) {
    bios_video(mode);
    probe_mode_set(mode);
}

void set_cursor_position(uint8_t row, uint8_t column) {
    bios_video(0x0200, 0, static_cast<uint16_t>(row << 8 | column));
    probe_cursor(row, column);
}

void display_string(const char* text) {
    dos_service(0x0900, text);
    probe_text(text);
}

void flush_keyboard() { dos_service(0x0C00); }

void terminate(uint8_t exit_status) {
    probe_exit(exit_status);
    timing_exit();
    dos_service(static_cast<uint16_t>(0x4C00 | exit_status));
    __builtin_unreachable();
}

uint8_t in_port(uint16_t port) {
    const uint8_t value = in_byte(port);
    probe_port_read(port, value);
    return value;
}

void out_port(uint16_t port, uint8_t value) {
    out_byte(port, value);
    probe_port_write(port, value);
}

InterruptVector get_interrupt_vector(uint8_t number) {
    InterruptVector vector;
    get_vector(number, vector.offset, vector.segment);
    return vector;
}

// Every interrupt the program handles enters through the one trampoline, which calls
// the handler set last; the programs handle vector 8 only.
void set_interrupt_vector(uint8_t number, InterruptHandler handler) {
    timer_handler = handler;
    set_vector(number, static_cast<uint16_t>(reinterpret_cast<uint32_t>(&timer_trampoline)), code_segment());
}

void restore_interrupt_vector(uint8_t number, InterruptVector vector) {
    set_vector(number, vector.offset, vector.segment);
}

void disable_interrupts() { asm volatile("cli" : : : "memory"); }
void enable_interrupts() { asm volatile("sti" : : : "memory"); }

// A frame outside the program's block would overwrite DOS or another program: the
// program ends at once, in text mode, with a message and DOS's code for too little memory.
Frame segment_frame(uint16_t segment) {
    if (!frame_is_ours(segment)) {
        display_string("Not enough memory.\r\n$");
        terminate(not_enough_memory);
    }
    return Frame(segment);
}

// A .COM is given all free memory: the first request gives back what lies past the
// program's image, so that DOS has blocks to hand out.
Frame allocate_frame() {
    if (!block_shrunk) {
        block_shrunk = resize_block(code_segment(), program_paragraphs());
    }
    const DosResult result = dos_call(0x4800, frame_paragraphs);
    return result.failed ? Frame() : Frame(result.ax);
}

void pacing_point() {
    probe_pass();
    timing_pass();
}

int run_program(const Program& program, int, char**) {
    probe_start();
    program.entry();
    terminate(0);
}

}  // namespace platform

// Called by the timer trampoline on its own stack, with the program's segments loaded.
extern "C" void dos_timer_entry() {
    platform::dos::probe_tick();
    platform::dos::timing_tick();
    platform::dos::timer_handler();
    platform::dos::probe_interrupt_end();
}
