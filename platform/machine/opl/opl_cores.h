#pragma once
// The OPL2 emulation cores, one file each in this folder; the build compiles those it
// has a library for, and opl_chip.cpp's table lists the same ones.

#include <memory>

#include "platform/machine/opl_chip.h"

namespace platform::pc {

// libadplug's Nuked OPL3 core in its OPL2 mode: plain C, in every build.
std::unique_ptr<OplChip> make_nuked_opl2();
// libadplug's YM3812 core, from its C++ part: only where libadplug itself is linked
// (PC_OPL_YM3812), so not in the browser build.
std::unique_ptr<OplChip> make_ym3812_opl2();

}  // namespace platform::pc
