#include "platform/machine/default_palette.h"

#include <cstdint>

namespace platform::pc {
namespace {

// The 24-step hue ring of entries 32 to 247: blue, magenta, red, yellow, green, cyan
// and back, built from five levels from the lowest to the highest component value.
void add_hue_ring(Palette& palette, int& index, const std::array<uint8_t, 5>& v) {
    auto put = [&](uint8_t r, uint8_t g, uint8_t b) { palette[index++] = {r, g, b}; };
    for (int i = 0; i <= 4; ++i) put(v[i], v[0], v[4]);  // blue to magenta
    for (int i = 3; i >= 0; --i) put(v[4], v[0], v[i]);  // magenta to red
    for (int i = 1; i <= 4; ++i) put(v[4], v[i], v[0]);  // red to yellow
    for (int i = 3; i >= 0; --i) put(v[i], v[4], v[0]);  // yellow to green
    for (int i = 1; i <= 4; ++i) put(v[0], v[4], v[i]);  // green to cyan
    for (int i = 3; i >= 1; --i) put(v[0], v[i], v[4]);  // cyan to blue
}

Palette build_default_palette() {
    Palette palette{};
    // Entries 0 to 15: the sixteen text-mode colours.
    // clang-format off
    static constexpr std::array<PaletteEntry, 16> text_colours{{
        {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0}, {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21},
        {63, 63, 63},
    }};
    // clang-format on
    for (int i = 0; i < 16; ++i) palette[i] = text_colours[i];
    // Entries 16 to 31: the grey ramp.
    static constexpr std::array<uint8_t, 16> greys{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) palette[16 + i] = {greys[i], greys[i], greys[i]};
    // Entries 32 to 247: three brightnesses, each at high, medium and low saturation.
    // clang-format off
    static constexpr std::array<std::array<uint8_t, 5>, 9> rings{{
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16},
    }};
    // clang-format on
    int index = 32;
    for (const auto& ring : rings) add_hue_ring(palette, index, ring);
    // Entries 248 to 255 stay black.
    return palette;
}

}  // namespace

const Palette& default_vga_palette() {
    static const Palette palette = build_default_palette();
    return palette;
}

}  // namespace platform::pc
