// The DOS services of the emulated PC: the console string output (through the BIOS
// teletype in mode 0x13, to the host's text console in text mode), the end of the
// program and the heap's frames.

#include <algorithm>

#include "platform/machine/machine.h"

namespace platform::pc {

void Machine::display_string(const char* text) {
    const bool graphics = vga_.mode == video_mode::graphics_320x200;
    for (const char* c = text; *c != '$'; ++c) {
        if (graphics)
            teletype(*c);
        else if (config_.text_console)
            std::fputc(*c, config_.text_console);
    }
    if (!graphics && config_.text_console) std::fflush(config_.text_console);
}

Frame Machine::allocate_frame() {
    const uint32_t heap_end = std::min<uint32_t>(heap_start_linear + config_.heap_bytes, video_linear);
    if (heap_end < heap_.next || heap_end - heap_.next < frame_bytes) return Frame();
    Frame block(memory_.data() + heap_.next);
    heap_.next += frame_bytes;
    return block;
}

void Machine::terminate(uint8_t exit_status) {
    const ExitView view{now_, exit_status, screen(), timer_.divisor};
    for (auto* observer : observers_) observer->on_exit(view);
    throw ProgramEnded{exit_status};
}

}  // namespace platform::pc
