// The start-up tables' real arithmetic on the x87: sine, rounding in the current mode,
// the rounding-mode setting and rounding half away from zero. A program whose code
// calls any of these needs an x87, and linking this file puts the check for one into
// the start-up code (com.ld places its section between start.S's set-up and its jump
// to main); a program that uses the x87 by its own instructions alone links it with
// -u x87_check.

#include <cfenv>
#include <cstdint>

// FNINIT sets up an x87 (rounding to nearest, extended precision) and clears its status
// word; with none, nothing stores it (into AX, as every x87 from the 287 on can, and the
// programs need a 387), and AX keeps what start.S's zeroing of .bss (or painting of
// the stacks) left in DI, the end of what it wrote: never 0. With no x87 the program
// ends at once with a message and status 1.
asm(R"(
    .pushsection .text.start.x87_check, "ax"
    .globl x87_check
x87_check:
    xchgw %ax, %di
    fninit
    fnstsw %ax
    testw %ax, %ax
    jz 1f
    movw $x87_missing, %dx
    movb $0x09, %ah
    int $0x21
    movw $0x4C01, %ax
    int $0x21
1:
    .popsection
    .pushsection .rodata.x87_check, "a"
x87_missing:
    .ascii "This program needs an x87 floating-point unit.\r\n$"
    .popsection
)");

namespace {

constexpr uint16_t round_toward_zero = 0x0C00;

uint16_t control_word() {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

void load_control_word(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

double round_in_current_mode(double x) {
    double result;
    asm("frndint" : "=t"(result) : "0"(x));
    return result;
}

}  // namespace

extern "C" {

// FSIN is exact to the last bit for the start-up tables' angles, all below 2π.
double sin(double x) {
    double result;
    asm("fsin" : "=t"(result) : "0"(x));
    return result;
}

double nearbyint(double x) { return round_in_current_mode(x); }


long lround(double x) {
    const uint16_t saved = control_word();
    load_control_word(static_cast<uint16_t>(saved | round_toward_zero));
    double whole = round_in_current_mode(x);
    load_control_word(saved);
    const double fraction = x - whole;
    if (fraction >= 0.5) whole += 1.0;
    if (fraction <= -0.5) whole -= 1.0;
    return static_cast<long>(whole);
}

}  // extern "C"

// int fesetround(int mode): FE_TONEAREST and its siblings are the rounding-control bits
// themselves, and a mode with any other bit is refused with 1. Written out, the control
// word changed in the argument's own stack slot: the compiled form took twice the bytes.
asm(R"(
    .section .text.fesetround, "ax"
    .globl fesetround
fesetround:
    movl 4(%esp), %ecx
    xorl %eax, %eax
    testl $~0x0C00, %ecx
    jnz 1f
    fnstcw 4(%esp)
    andb $0xF3, 5(%esp)
    orw %cx, 4(%esp)
    fldcw 4(%esp)
    retl
1:  incw %ax
    retl
)");
