// Every picture of the 1000-pass flight, as the rasterizer's shortcuts draw it, equals the
// plain far-to-near painting of the same triangles by the row-by-row oracle.

#include <gtest/gtest.h>

#include <cstring>

#include "intro/frame_buffers.h"
#include "intro/intro.h"
#include "intro/render/depth_order.h"
#include "intro/render/transform.h"
#include "platform/platform.h"
#include "tests/intro/back_buffer_fixture.h"
#include "tests/intro/reference_rasterizer.h"

namespace {

using namespace intro;

// The boxes of the sorted list, farthest first, 8 triangles each in FaceTable's order.
reference::Picture painted_far_to_near() {
    reference::Picture picture{};
    for (uint16_t i = 0; i < drawn_boxes; ++i) {
        const DepthEntry& entry = depth_order.depth_list[i];
        for (uint16_t t = 0; t < box_triangles; ++t) {
            const ScreenVertex* v[3];
            for (int k = 0; k < 3; ++k) v[k] = &screen_vertices[entry.first_corner + FaceTable[t][k]];
            reference::fill_triangle(picture, static_cast<uint8_t>(entry.base_colour + t / 2), v[0]->sx, v[0]->sy,
                                     v[1]->sx, v[1]->sy, v[2]->sx, v[2]->sy);
        }
    }
    return picture;
}

class FlightPictureTest : public intro_test::BackBufferTest {};

TEST_F(FlightPictureTest, EveryPassEqualsTheFarToNearPainting) {
    build_flight_tables();
    platform::set_video_mode(platform::video_mode::graphics_320x200);
    pre_roll();
    for (int pass = 1; pass <= flight_passes; ++pass) {
        draw_flight_pass();
        const reference::Picture expected = painted_far_to_near();
        ASSERT_EQ(0, std::memcmp(back().bytes(), expected.data(), expected.size())) << "pass " << pass;
    }
}

}  // namespace
