#pragma once
// The rows of BackBuffer that the 16-bit fill may have written since the pair was last
// set (drawn_rows.inc): from first to the row before end, within the frame; none where
// first lies past end. It starts as the whole frame.

#include <cstdint>

#include "platform/frame.h"

namespace intro {

struct DrawnRows {
    uint16_t first;
    uint16_t end;
};

inline constexpr DrawnRows no_drawn_rows{platform::frame_height, 0};

extern "C" DrawnRows drawn_rows;

}  // namespace intro
