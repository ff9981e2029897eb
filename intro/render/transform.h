#pragma once
// Projection of the 560 box corners to the screen through the camera's offsets and
// roll, with a perspective division, all in 32-bit integer arithmetic.

#include <array>
#include <cstdint>

#include "intro/render/box_field.h"

namespace intro {

struct ScreenVertex {
    int16_t sx = 0;      // screen column, 160 at the centre; −1000 marks no projection
    int16_t sy = 0;      // screen row, growing downwards, 100 at the centre
    uint16_t depth = 0;  // low 16 bits of the corner's depth z + depth_offset
    uint16_t spare = 0;  // never written nor read
};

inline constexpr int16_t unprojected_column = -1000;

// Record i belongs to WorldVertex i of the box field.
using ScreenVertices = std::array<ScreenVertex, field_vertex_count>;
inline ScreenVertices screen_vertices{};

// Rewrites sx, sy and depth of every record from the box field and the camera.
void transform_vertices();

}  // namespace intro
