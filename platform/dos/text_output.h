#pragma once
// Text made up in a buffer for DOS to write out: strings and decimal numbers, each
// appended at out, which is returned past what was written.

#include <cstdint>

namespace platform::dos {

inline char* append_text(char* out, const char* text) {
    while (*text) *out++ = *text++;
    return out;
}

inline char* append_decimal(char* out, uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

}  // namespace platform::dos
