#include "intro/render/depth_order.h"

#include <utility>

#include "intro/frame_buffers.h"
#include "intro/render/rasterizer.h"
#include "intro/render/transform.h"

namespace intro {

namespace {

void build_depth_list() {
    for (uint16_t b = 0; b < box_count; ++b) {
        const auto first_corner = static_cast<uint16_t>(b * box_corners);
        depth_order.depth_list[b] = {screen_vertices[first_corner].depth, first_corner, static_cast<uint16_t>(b + 1)};
    }
}

// An exchange sort that also swaps equal keys: greatest key first, and among equal keys
// the higher box number first.
void sort_depth_list() {
    DepthList& list = depth_order.depth_list;
    for (uint16_t i = 0; i + 1 < box_count; ++i)
        for (uint16_t j = i + 1; j < box_count; ++j)
            if (list[i].key <= list[j].key) std::swap(list[i], list[j]);
}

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
    build_depth_list();
    sort_depth_list();
    for (uint16_t i = 0; i < drawn_boxes; ++i) draw_box(depth_order.depth_list[i]);
}

}  // namespace intro
