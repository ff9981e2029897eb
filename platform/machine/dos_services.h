#pragma once
// DOS on the emulated PC, apart from the hardware: the console string output, the
// type-ahead flush and the end of the program (int 0x21 functions 0x09, 0x0C, 0x4C), and
// the memory blocks a program asks for, here whole frames from the heap. The services
// themselves are the machine's calls in dos_services.cpp.

#include <cstdint>

namespace platform::pc {

// Conventional memory from 64 KiB up to video memory at 0xA0000 is the heap's.
inline constexpr uint32_t heap_start_linear = 0x10000;

struct DosHeap {
    uint32_t next = heap_start_linear;  // the first byte no block has been given yet
};

}  // namespace platform::pc
