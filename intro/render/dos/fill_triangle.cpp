// fill_triangle on DOS: the 16-bit fill, handed what the C++ rasterizer reads for itself.

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "intro/render/dos/fill_triangle_16.h"
#include "intro/render/rasterizer.h"

namespace intro {

void fill_triangle(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    fill_triangle_16(x0, y0, x1, y1, x2, y2, depth_order.face_colour, frame_buffers.span_binding.segment(),
                     frame_buffers.pixel_binding.segment(), frame_buffers.row_offsets.data());
}

}  // namespace intro
