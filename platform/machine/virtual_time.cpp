/*
 * Turns exact virtual time into seconds, as a double or as decimal text computed in integers.
 */
#include "platform/machine/virtual_time.h"

#include <charconv>

namespace platform::pc {

double to_seconds(VirtualTime t) { return static_cast<double>(t) / static_cast<double>(units_per_second); }

char* write_seconds(char* out, VirtualTime t) {
    constexpr int64_t scale = 1'000'000'000'000;  // 12 decimals
    // Adding half of the doubled divisor makes the truncating division round half up.
    const WideInt scaled = (static_cast<WideInt>(t) * scale * 2 + units_per_second) / (2 * units_per_second);
    out = std::to_chars(out, out + 20, static_cast<long long>(scaled / scale)).ptr;
    *out++ = '.';
    auto fraction = static_cast<uint64_t>(scaled % scale);
    // Filling from the last digit back keeps leading zeros: 0.05 s gives 050000000000.
    for (int digit = 11; digit >= 0; --digit, fraction /= 10) out[digit] = static_cast<char>('0' + fraction % 10);
    return out + 12;
}

std::string format_seconds(VirtualTime t) {
    char text[seconds_text_max];
    return {text, write_seconds(text, t)};
}

}  // namespace platform::pc
