/*
 * Works out when virtual time is due on the wall clock and picks, in integer arithmetic, the
 * refreshes that are the last to start in their display period.
 */
#include "platform/window/frame_pacing.h"

namespace platform::pc::window {
namespace {

// The display period in which virtual time t falls.
int64_t display_period_of(VirtualTime t, int display_hz) {
    return static_cast<int64_t>(static_cast<WideInt>(t) * display_hz / units_per_second);
}

}  // namespace

std::chrono::nanoseconds wall_offset(VirtualTime t) {
    return std::chrono::nanoseconds(static_cast<int64_t>(static_cast<WideInt>(t) * 1'000'000'000 / units_per_second));
}

bool display_shows_refresh(int64_t n, int display_hz) {
    // With no known rate there are no periods to compare, so every refresh is shown.
    if (display_hz <= 0) return true;
    return display_period_of(retrace_start(n), display_hz) != display_period_of(retrace_start(n + 1), display_hz);
}

}  // namespace platform::pc::window
