// The start-up tables' real arithmetic on the x87: sine, rounding in the current mode,
// the rounding-mode setting and rounding half away from zero. A program whose code
// calls any of these needs an x87; linking this file says so to the start-up check.

#include <cfenv>
#include <cstdint>

namespace platform::dos {
extern const bool program_uses_x87;
const bool program_uses_x87 = true;
}  // namespace platform::dos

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
