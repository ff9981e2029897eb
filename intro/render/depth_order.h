#pragma once
// The box field drawn far to near without a depth buffer: one key per box (the depth of
// its corner 0), an exchange sort greatest key first, and 8 triangles for each box but
// the last in that order, two per visible face, each face in its own palette index.

#include <array>
#include <cstdint>

#include "intro/render/box_field.h"

namespace intro {

struct DepthEntry {
    uint16_t key = 0;           // depth of the box's corner 0, compared unsigned
    uint16_t first_corner = 0;  // 8 × b: where the box's corners begin among the ScreenVertex records
    uint16_t base_colour = 0;   // b + 1; its low byte is the palette index of the box's first face
};

using DepthList = std::array<DepthEntry, box_count>;

// The triangles of a box in drawing order, by corner number, two for each of the top,
// −x side, near and +x side faces; the bottom and the far face are never drawn.
inline constexpr uint16_t box_triangles = 8;
// clang-format off
inline constexpr std::array<std::array<uint8_t, 3>, box_triangles> FaceTable{{
    {5, 4, 6}, {6, 4, 7},  // top
    {7, 4, 0}, {0, 3, 7},  // −x side
    {6, 7, 3}, {3, 2, 6},  // near face
    {6, 2, 1}, {1, 5, 6},  // +x side
}};
// clang-format on

// Every pass leaves the box with the smallest key undrawn.
inline constexpr uint16_t drawn_boxes = box_count - 1;

struct DepthOrder {
    DepthList depth_list{};
    uint8_t face_colour = 0;  // the colour fill_triangle fills in
};
inline DepthOrder depth_order;

// Rebuilds and sorts the depth list and hands 552 triangles to fill_triangle
// (face_drawing.cpp; on DOS, dos/face_drawing.cpp).
void draw_box_field();
// draw_box_field's first step: the depth list rebuilt and sorted.
void build_sorted_depth_list();

}  // namespace intro
