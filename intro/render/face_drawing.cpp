// draw_box_field on the host and the page: the sorted boxes' triangles handed to
// fill_triangle one by one. The DOS build has its own (dos/face_drawing.cpp).

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "intro/render/rasterizer.h"
#include "intro/render/transform.h"

namespace intro {

namespace {

void draw_box(const DepthEntry& entry) {
    depth_order.face_colour = static_cast<uint8_t>(entry.base_colour);
    for (uint16_t t = 0; t < box_triangles; ++t) {
        const auto& corners = FaceTable[t];
        const ScreenVertex& a = screen_vertices[entry.first_corner + corners[0]];
        const ScreenVertex& b = screen_vertices[entry.first_corner + corners[1]];
        const ScreenVertex& c = screen_vertices[entry.first_corner + corners[2]];
        fill_triangle(a.sx, a.sy, b.sx, b.sy, c.sx, c.sy);
        if (t % 2 == 1) ++depth_order.face_colour;
    }
}

}  // namespace

void draw_box_field() {
    bind_span_buffer();
    build_sorted_depth_list();
    for (uint16_t i = 0; i < drawn_boxes; ++i) draw_box(depth_order.depth_list[i]);
}

}  // namespace intro
