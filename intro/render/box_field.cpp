#include "intro/render/box_field.h"

#include "intro/random_source.h"

namespace intro {

namespace {

// An offset of more than 8000 to either side, so that no box reaches into the path;
// every rejected draw still advances the random source.
int32_t draw_x_offset() {
    for (;;) {
        const int32_t offset = random_draw() * 16;
        if (offset > 8000 || offset < -8000) return offset;
    }
}

int32_t low_bits(int32_t value, uint32_t mask) { return static_cast<int32_t>(static_cast<uint32_t>(value) & mask); }

void place_box(WorldVertex* corners) {
    const int32_t x_offset = draw_x_offset();
    const int32_t z_offset = random_draw() * 16;
    for (int c = 0; c < box_corners; ++c) {
        corners[c].x += x_offset;
        corners[c].z += z_offset;
    }
    const int32_t height = low_bits(random_draw() * 8, 0x3FFF);
    for (uint8_t c : sized_corners.top) corners[c].y += height;
    const int32_t width = low_bits(random_draw(), 0x3FF);
    for (uint8_t c : sized_corners.wide) corners[c].x += width;
    // The depth moves the near face towards the far face.
    const int32_t depth = low_bits(random_draw(), 0x3FF);
    for (uint8_t c : sized_corners.near) corners[c].z += depth;
}

}  // namespace

void generate_box_field() {
    for (uint16_t i = 0; i < field_vertex_count; ++i) {
        const uint16_t c = i % box_corners;
        box_field[i] = {BoxModel[3 * c], BoxModel[3 * c + 1], BoxModel[3 * c + 2]};
    }
    for (uint16_t b = 0; b < box_count; ++b) place_box(&box_field[b * box_corners]);
}

}  // namespace intro
