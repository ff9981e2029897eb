#pragma once
// The BIOS and DOS services and the processor instructions that the DOS platform is
// built from, each as a small inline-assembly helper. Every helper keeps the segment
// registers as it found them; BIOS calls also keep the 32-bit registers, since a BIOS
// may use their upper halves.

#include <cstdint>

namespace platform::dos {

// A DOS call's result: AX, and whether the carry flag reported an error.
struct DosResult {
    uint16_t ax;
    bool failed;
};

// The helpers below load only the registers their service reads, and each with a
// 16-bit move: the compiler's own moves into them would be 32-bit ones, with a prefix
// and a 4-byte immediate.
inline void bios_video(uint16_t ax) {
    asm volatile("movw %0, %%ax\n\tpushal\n\tint $0x10\n\tpopal" : : "g"(ax) : "eax", "memory");
}

inline void bios_video(uint16_t ax, uint16_t bx, uint16_t dx) {
    asm volatile("movw %0, %%ax\n\tmovw %1, %%bx\n\tmovw %2, %%dx\n\tpushal\n\tint $0x10\n\tpopal"
                 :
                 : "g"(ax), "g"(bx), "g"(dx)
                 : "eax", "ebx", "edx", "memory");
}

// A DOS call that reads AX alone and changes AL alone, as the console's functions and
// the end of the program do.
inline void dos_service(uint16_t ax) { asm volatile("movw %0, %%ax\n\tint $0x21" : : "g"(ax) : "eax", "memory", "cc"); }

// The same with DS:DX at text.
inline void dos_service(uint16_t ax, const char* text) {
    asm volatile("movw %0, %%ax\n\tmovw %w1, %%dx\n\tint $0x21" : : "g"(ax), "g"(text) : "eax", "edx", "memory", "cc");
}

inline DosResult dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint32_t dx = 0) {
    uint32_t eax = ax;
    uint8_t carry;
    asm volatile("int $0x21\n\tsetc %1" : "+a"(eax), "=qm"(carry), "+b"(bx), "+c"(cx), "+d"(dx) : : "memory", "cc");
    return {static_cast<uint16_t>(eax), carry != 0};
}

// int 0x21 function 0x4A: resizes the block at segment block to paragraphs.
inline bool resize_block(uint16_t block, uint16_t paragraphs) {
    uint32_t eax = 0x4A00;
    uint8_t carry;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tint $0x21\n\tsetc %1\n\tpopw %%es"
                 : "+a"(eax), "=qm"(carry), "+b"(paragraphs)
                 : "r"(block)
                 : "memory", "cc");
    return carry == 0;
}

// int 0x21 function 0x35: the vector of an interrupt, from ES:BX.
inline void get_vector(uint8_t number, uint16_t& offset, uint16_t& segment) {
    asm volatile("movw %2, %%ax\n\tpushw %%es\n\tint $0x21\n\tmovw %%es, %%cx\n\tpopw %%es"
                 : "=b"(offset), "=c"(segment)
                 : "g"(static_cast<uint16_t>(0x3500u | number))
                 : "eax");
}

// int 0x21 function 0x25: sets a vector from DS:DX.
inline void set_vector(uint8_t number, uint16_t offset, uint16_t segment) {
    asm volatile("movw %0, %%ax\n\tmovw %1, %%dx\n\tpushw %%ds\n\tmovw %2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "g"(static_cast<uint16_t>(0x2500u | number)), "g"(offset), "r"(segment)
                 : "eax", "edx", "memory");
}

inline uint16_t code_segment() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// A word of the program segment prefix, which starts the program's own segment.
inline uint16_t psp_word(uint16_t offset) { return *reinterpret_cast<const volatile uint16_t*>(uint32_t{offset}); }

inline uint8_t in_byte(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void out_byte(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

// The flags register, so that a section run with interrupts off can put IF back as it was.
inline uint32_t save_flags_and_disable() {
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0\n\tcli" : "=r"(flags) : : "memory");
    return flags;
}

inline void restore_flags(uint32_t flags) { asm volatile("pushl %0\n\tpopfl" : : "r"(flags) : "memory", "cc"); }

}  // namespace platform::dos
