// build_sine_table on DOS: the x87's own loop, the angle and its step kept on the
// register stack in extended precision, as the table was first built. No product
// 128 · sin lies within 0.003 of a half (sine_table.cpp), so both precisions give the
// same entries; SineTableTest.ExtendedPrecisionGivesTheSameEntries checks it. FRNDINT
// rounds to nearest, the mode the start-up check's FNINIT set
// (platform/dos/x87_math.cpp), which nothing on DOS changes.

#include "intro/sine_table.h"

namespace intro {

void build_sine_table(int32_t* destination, uint16_t count) {
    static constexpr float amplitude = 128.0f;
    uint32_t entries = count;
    asm volatile(
        "jcxz 2f\n\t"
        "fldpi\n\t"
        "fadd %%st(0), %%st\n\t"
        "fidivs %[count]\n\t"  // ST(1): the step, 2π / count
        "fldz\n"               // ST(0): the angle
        "1:\n\t"
        "fld %%st(0)\n\t"
        "fsin\n\t"
        "fmuls %[amplitude]\n\t"
        "frndint\n\t"
        "fistpl (%%di)\n\t"
        "addw $4, %%di\n\t"
        "fadd %%st(1), %%st\n\t"
        "decw %%cx\n\t"
        "jnz 1b\n\t"
        "fcompp\n"
        "2:"
        : "+D"(destination), "+c"(entries)
        : [count] "m"(count), [amplitude] "m"(amplitude)
        : "memory", "cc", "st", "st(1)", "st(2)");
}

}  // namespace intro
