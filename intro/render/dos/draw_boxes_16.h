#pragma once
// The 16-bit draw_box_field of the DOS build (draw_boxes.S): the depth list rebuilt and
// sorted as build_sorted_depth_list does it, and the boxes drawn, each triangle handed
// to the 16-bit fill. Its arguments, in this order: the depth list (the last pass's, or
// zero), the number of its boxes to draw, the ScreenVertex records, the segments of the
// two bindings of BackBuffer (runs, then single pixels), the row start table and the
// fill's table of reciprocals (fill_triangle_16.h).

#include <cstdint>

#include "intro/render/depth_order.h"
#include "intro/render/dos/fill_triangle_16.h"
#include "intro/render/transform.h"

namespace intro {

inline constexpr int draw_boxes_16_arguments = 7;

extern "C" void draw_boxes_16(DepthEntry* list, uint16_t boxes, const ScreenVertex* screen, uint16_t span_segment,
                              uint16_t pixel_segment, const uint16_t* row_offsets, FillReciprocals* reciprocals);

}  // namespace intro
