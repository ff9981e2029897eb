#pragma once
// The standard 256-colour palette that the VGA BIOS loads on a mode 0x13 set.

#include <array>

#include "platform/frame.h"

namespace platform::pc {

using Palette = std::array<PaletteEntry, 256>;

const Palette& default_vga_palette();

}  // namespace platform::pc
