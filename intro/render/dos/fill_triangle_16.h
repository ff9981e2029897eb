#pragma once
// The 16-bit triangle fill of the DOS build (fill_triangle.S): the C++ fill_triangle's
// pictures, drawn by hand-written real-mode code. fill_triangle_16 fills one triangle
// with everything in its arguments, in this order: the corners, face_colour, the
// segments of the two bindings of BackBuffer (runs, then single pixels), the row start
// table and the fill's table of reciprocals, which it builds on its first call.
// draw_boxes_16 (draw_boxes_16.h) hands it the flight's triangles itself.

#include <array>
#include <cstdint>

namespace intro {

inline constexpr int fill_triangle_16_arguments = 11;

// ⌈2^31 ÷ dy⌉ for the rows dy of an edge, 1 to 256; entry 0 unused, entry 1 zero until built.
using FillReciprocals = std::array<uint32_t, 257>;

extern "C" void fill_triangle_16(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                                 uint16_t colour, uint16_t span_segment, uint16_t pixel_segment,
                                 const uint16_t* row_offsets, FillReciprocals* reciprocals);

}  // namespace intro
