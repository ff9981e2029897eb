// The vertex transform: the camera at rest and rolled, the mark of a corner without
// projection, depths beyond 16 bits, and the untouched spare word.

#include "intro/render/transform.h"

#include <gtest/gtest.h>

#include "intro/render/camera.h"
#include "intro/sine_table.h"

namespace {

using namespace intro;

class TransformTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = {};
        camera.y_offset = -15000;
        box_field = {};
        screen_vertices = {};
        build_sine_table(sine_table.data(), sine_period);
        build_sine_table(sine_table.data() + sine_period, sine_period);
    }
    // Projects one corner, placed as WorldVertex 13, and returns its record.
    static ScreenVertex project(WorldVertex v) {
        box_field[13] = v;
        transform_vertices();
        return screen_vertices[13];
    }
};

struct Projection {
    const char* what;
    int32_t x_offset, y_offset;
    uint16_t roll;
    WorldVertex corner;
    int16_t sx, sy;
    uint16_t depth;
};

TEST_F(TransformTest, ProjectsThroughTheCameraWithTruncatingArithmetic) {
    const Projection cases[] = {
        {"camera at rest", 0, -15000, 0, {-29632, 0, 837}, 2087, 1075, 1837},
        // X = 1227000 >> 7 = 9585, Y = −1240000 >> 7 = −9688 (towards minus infinity),
        // 958500 ÷ −4700 = −203 and −968800 ÷ −4700 = 206 (towards zero).
        {"rolled camera", 1000, -15000, 256, {6000, 2000, 4000}, -43, 306, 5000},
        // Z = 299, so D = 1 and the shift's rounding reaches the screen whole:
        // X = −69 >> 7 = −1 and Y = −167 >> 7 = −2, where truncating would give 0 and −1.
        {"rolled camera, divisor 1", 0, -15000, 256, {-1, 14999, -701}, 60, -100, 299},
        {"depth beyond 16 bits", 0, -15000, 0, {0, 15000, 64656}, 160, 100, 120},
        // qx = 2 320 000 ÷ −2000 = −1160: column −1000, the same value as the mark.
        {"quotient of −1160", 0, -15000, 0, {23200, 15000, 1300}, -1000, 100, 2300},
    };
    for (const Projection& p : cases) {
        SCOPED_TRACE(p.what);
        camera.x_offset = p.x_offset;
        camera.y_offset = p.y_offset;
        camera.roll = p.roll;
        const ScreenVertex v = project(p.corner);
        EXPECT_EQ(v.sx, p.sx);
        EXPECT_EQ(v.sy, p.sy);
        EXPECT_EQ(v.depth, p.depth);
    }
}

TEST_F(TransformTest, ADepthOf300HasNoProjectionAndIsMarked) {
    struct Case {
        int32_t x;
        int16_t sy;
    };
    for (const Case c : {Case{5000, 0}, Case{-5000, -1}, Case{0, 0}}) {
        SCOPED_TRACE(c.x);
        const ScreenVertex v = project({c.x, 0, -700});
        EXPECT_EQ(v.sx, unprojected_column);
        EXPECT_EQ(v.sy, c.sy);
        EXPECT_EQ(v.depth, 300);
    }
}

TEST_F(TransformTest, EveryRecordIsRewrittenAndSpareIsLeftAlone) {
    for (uint16_t i = 0; i < field_vertex_count; ++i) box_field[i] = {i * 10, i * 3, 2000 + i};
    screen_vertices[7].spare = 0x5A5A;
    transform_vertices();
    for (uint16_t i = 0; i < field_vertex_count; ++i) {
        ASSERT_EQ(screen_vertices[i].depth, 3000 + i) << i;
        ASSERT_EQ(screen_vertices[i].sx, 160 - (i * 10 * 100) / (2700 + i)) << i;
    }
    EXPECT_EQ(screen_vertices[7].spare, 0x5A5A);
    EXPECT_EQ(screen_vertices[8].spare, 0);
}

}  // namespace
