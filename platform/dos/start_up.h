#pragma once
// What the start-up code, the linker script and the timer trampoline share with the
// platform in C++.

#include <cstdint>

#include "platform/platform.h"

extern "C" {
// The program's image, data and both stacks, in paragraphs from the start of the PSP.
extern const char __program_paragraphs[];
// The trampoline that vector 8 points at while the program's handler is installed.
void timer_trampoline();
// The painted stacks: the start-up code fills both with stack_paint before main.
extern uint8_t __main_stack_bottom[];
extern uint8_t __main_stack_top[];
extern uint8_t __handler_stack_bottom[];
extern uint8_t __handler_stack_top[];
void dos_timer_entry();
}

namespace platform::dos {

inline constexpr uint8_t stack_paint = 0xA5;

inline uint16_t program_paragraphs() { return static_cast<uint16_t>(reinterpret_cast<uint32_t>(__program_paragraphs)); }

// The handler the trampoline calls.
inline InterruptHandler timer_handler = nullptr;

}  // namespace platform::dos
