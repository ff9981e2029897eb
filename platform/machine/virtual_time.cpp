#include "platform/machine/virtual_time.h"

#include <cstdio>

namespace platform::host {

double to_seconds(VirtualTime t) { return static_cast<double>(t) / static_cast<double>(units_per_second); }

std::string format_seconds(VirtualTime t) {
    constexpr int64_t scale = 1'000'000'000'000;  // 12 decimals
    const WideInt scaled = (static_cast<WideInt>(t) * scale * 2 + units_per_second) / (2 * units_per_second);
    const auto whole = static_cast<long long>(scaled / scale);
    const auto fraction = static_cast<long long>(scaled % scale);
    char text[48];
    std::snprintf(text, sizeof text, "%lld.%012lld", whole, fraction);
    return text;
}

}  // namespace platform::host
