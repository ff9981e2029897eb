#pragma once
// The box field: 70 boxes standing on the floor on both sides of the flight path,
// generated once from RandomSource and scrolled towards the viewer. World axes: y up
// (the floor is y = 0), z ahead along the path, x across it to the viewer's left.

#include <array>
#include <cstdint>

namespace intro {

struct WorldVertex {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    friend bool operator==(const WorldVertex&, const WorldVertex&) = default;
};

inline constexpr uint16_t box_count = 70;
inline constexpr uint16_t box_corners = 8;
inline constexpr uint16_t field_vertex_count = box_count * box_corners;

// The unit box, corners 0 to 3 around the bottom face (y = 0) and 4 to 7 around the top,
// each above the corner four lower; corners 0, 1, 4, 5 form the far face (greater z).
inline constexpr std::array<int16_t, 3 * box_corners> BoxModel{
    -2000, 0,    2000, 2000, 0,    2000, 2000, 0,    -2000, -2000, 0,    -2000,
    -2000, 2000, 2000, 2000, 2000, 2000, 2000, 2000, -2000, -2000, 2000, -2000,
};

// The corners each of a box's sizes moves, as bytes in a constant table (a list written
// in a loop would be copied to the stack): its height the top face's, its width those
// on the far side in x, its depth the near face's.
struct SizedCorners {
    std::array<uint8_t, 4> top;
    std::array<uint8_t, 4> wide;
    std::array<uint8_t, 4> near;
};
inline constexpr SizedCorners sized_corners{{4, 5, 6, 7}, {1, 2, 5, 6}, {2, 3, 6, 7}};

// Corner c of box b is element 8 × b + c.
using BoxField = std::array<WorldVertex, field_vertex_count>;
inline BoxField box_field{};

// How far every box moves towards the viewer per scroll step, and how far back a box
// that came too close is sent.
inline constexpr int32_t scroll_step = 1000;
inline constexpr int32_t wrap_distance = 60768;

// Overwrites the whole field with 70 boxes from fresh draws of random_draw.
void generate_box_field();
// While scroll_enabled is 1: every box 1000 nearer, boxes reaching z ≤ 0 sent back.
void scroll_box_field();

}  // namespace intro
