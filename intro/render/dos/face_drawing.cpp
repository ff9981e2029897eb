// draw_box_field on DOS: 16-bit code (draw_boxes.S), handed what the C++ reads for itself.
// Both of its bindings of BackBuffer are the one taken at start-up, as the segment the
// C++ binds again each pass never changes; and it leaves face_colour as it was, as no
// code of the DOS build reads it.

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "intro/render/dos/draw_boxes_16.h"

namespace intro {

namespace {
FillReciprocals fill_reciprocals{};
}  // namespace

void draw_box_field() {
    draw_boxes_16(depth_order.depth_list.data(), drawn_boxes, screen_vertices.data(),
                  frame_buffers.pixel_binding.segment(), frame_buffers.pixel_binding.segment(),
                  frame_buffers.row_offsets.data(), &fill_reciprocals);
}

}  // namespace intro
