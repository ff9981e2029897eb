#pragma once
// The OPL2 FM synthesizer driver.

#include <array>
#include <cstdint>

namespace intro {

struct FmPatch {
    std::array<uint8_t, 11> registers{};
};
inline constexpr FmPatch patch_a{};
inline constexpr FmPatch patch_b{};

void fm_reset();
void fm_load_patch(uint8_t channel, const FmPatch& patch);

}  // namespace intro
