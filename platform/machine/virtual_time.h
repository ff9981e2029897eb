#pragma once
// Virtual time of the emulated PC as an exact integer count. One second is
// dot_clock_hz × pit_clock_hz units, so the refresh period (359200 dots) and every
// timer period (divisor × 1/1193182 s) are whole numbers of units and no event time is
// ever rounded. An int64 holds about 300000 seconds of it.

#include <cstdint>
#include <string>

namespace platform::pc {

using VirtualTime = int64_t;
// Products of a time and a rate need more than 64 bits.
__extension__ typedef __int128 WideInt;

inline constexpr int64_t dot_clock_hz = 25175000;
inline constexpr int64_t pit_clock_hz = 1193182;
inline constexpr int64_t units_per_second = dot_clock_hz * pit_clock_hz;

// Mode 0x13: 800 × 449 dots per frame; the vertical retrace lasts 2 lines of 800 dots.
inline constexpr int64_t dots_per_frame = 800 * 449;
inline constexpr VirtualTime refresh_period = dots_per_frame * pit_clock_hz;
inline constexpr VirtualTime retrace_length = 2 * 800 * pit_clock_hz;

// Start of vertical retrace n (n = 1, 2, ...).
constexpr VirtualTime retrace_start(int64_t n) { return n * refresh_period; }

// One period of timer channel 0 for a divisor as written (0 stands for 65536).
constexpr VirtualTime timer_period(uint32_t divisor) { return (divisor == 0 ? 65536 : divisor) * dot_clock_hz; }

// Index of the sample of a stream at rate_hz that is due at time t (floor).
constexpr int64_t samples_until(VirtualTime t, int64_t rate_hz) {
    return static_cast<int64_t>(static_cast<WideInt>(t) * rate_hz / units_per_second);
}

double to_seconds(VirtualTime t);

// Seconds with 12 decimals, exact to the last digit shown (rounded half up), for t ≥ 0.
std::string format_seconds(VirtualTime t);
// The same text written at out, which has room for seconds_text_max characters; gives
// its end.
constexpr size_t seconds_text_max = 33;
char* write_seconds(char* out, VirtualTime t);

}  // namespace platform::pc
