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

constexpr uint16_t rounding_control = 0x0C00;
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

// FE_TONEAREST and its siblings are the rounding-control bits themselves.
int fesetround(int mode) {
    if ((mode & ~rounding_control) != 0) return 1;
    load_control_word(static_cast<uint16_t>((control_word() & ~rounding_control) | mode));
    return 0;
}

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
