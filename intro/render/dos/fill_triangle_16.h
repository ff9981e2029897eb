#pragma once
// The 16-bit triangle fill of the DOS build (fill_triangle.S): the C++ fill_triangle's
// pictures, drawn by hand-written real-mode code. Its arguments, in this order, are what
// fill_triangle reads from its callers' state: the corners, face_colour, the segments of
// the two bindings of BackBuffer (runs, then single pixels) and the row start table.

#include <cstdint>

namespace intro {

inline constexpr int fill_triangle_16_arguments = 10;

extern "C" void fill_triangle_16(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                 uint16_t colour, uint16_t span_segment, uint16_t pixel_segment,
                                 const uint16_t* row_offsets);

}  // namespace intro
