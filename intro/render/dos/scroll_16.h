#pragma once
// The 16-bit scroll of the DOS build (scroll.S): the C++ scroll_box_field's moves of
// the field, made by hand-written real-mode code. Its arguments, in this order: the box
// field and the number of its boxes (at least 1).

#include <cstdint>

#include "intro/render/box_field.h"

namespace intro {

inline constexpr int scroll_box_field_16_arguments = 2;

extern "C" void scroll_box_field_16(WorldVertex* field, uint16_t boxes);

}  // namespace intro
