#pragma once
// The 16-bit transform of the DOS build (transform.S): the C++ transform_vertices'
// records, computed by hand-written real-mode code for a field of cuboids as place_box
// builds and the scroll keeps them (each box's corners take two x, two y and two z
// values, laid out as BoxModel's). Its arguments, in this order: the box field, the
// ScreenVertex records, the number of boxes (at least 1), the camera's x_offset,
// y_offset and depth_offset, and the sine and cosine of its roll.

#include <cstdint>

#include "intro/render/box_field.h"
#include "intro/render/transform.h"

namespace intro {

inline constexpr int transform_vertices_16_arguments = 8;

extern "C" void transform_vertices_16(const WorldVertex* field, ScreenVertex* screen, uint16_t boxes, int32_t x_offset,
                                      int32_t y_offset, int32_t depth_offset, int32_t sine, int32_t cosine);

}  // namespace intro
