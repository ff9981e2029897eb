// draw_box_field on DOS: 16-bit code (draw_boxes.S), handed what the C++ reads for itself.

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "intro/render/dos/draw_boxes_16.h"

namespace intro {

namespace {
FillReciprocals fill_reciprocals{};
}  // namespace

void draw_box_field() {
    bind_span_buffer();
    draw_boxes_16(depth_order.depth_list.data(), drawn_boxes, screen_vertices.data(),
                  frame_buffers.span_binding.segment(), frame_buffers.pixel_binding.segment(),
                  frame_buffers.row_offsets.data(), &fill_reciprocals);
    // face_colour as the C++ drawing leaves it: past the last box's fourth face.
    depth_order.face_colour = static_cast<uint8_t>(depth_order.depth_list[drawn_boxes - 1].base_colour + 4);
}

}  // namespace intro
