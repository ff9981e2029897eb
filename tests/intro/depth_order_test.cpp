// Depth ordering and face drawing: greatest key first and unsigned, equal keys drawn
// higher box first, the one box left out, and each face in its own palette index.

#include "intro/render/depth_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "intro/frame_buffers.h"
#include "intro/render/camera.h"
#include "intro/render/transform.h"
#include "intro/sine_table.h"
#include "tests/intro/back_buffer_fixture.h"

namespace {

using namespace intro;

constexpr uint16_t hidden_key = 100;

class DepthOrderTest : public intro_test::BackBufferTest {
protected:
    void SetUp() override {
        BackBufferTest::SetUp();
        back().fill_frame(0);
        // Every box starts hidden: its corners carry the mark, so none of its triangles draws.
        for (uint16_t b = 0; b < box_count; ++b) hide_box(b);
    }
    uint8_t pixel(int x, int y) { return back().read_byte(static_cast<uint16_t>(320 * y + x)); }

    static void hide_box(uint16_t b) {
        for (int c = 0; c < box_corners; ++c)
            screen_vertices[b * box_corners + c] = {unprojected_column, 0, hidden_key, 0};
    }
    // Box b with its key and its top face a square from (left, top); its other faces
    // each include a marked corner.
    static void square_box(uint16_t b, uint16_t key, int16_t left, int16_t top, int16_t size = 40) {
        ScreenVertex* v = &screen_vertices[b * box_corners];
        const auto right = static_cast<int16_t>(left + size), bottom = static_cast<int16_t>(top + size);
        v[0].depth = key;
        v[4] = {right, top, key, 0};
        v[5] = {left, top, key, 0};
        v[6] = {left, bottom, key, 0};
        v[7] = {right, bottom, key, 0};
    }
    static std::vector<uint16_t> sorted_boxes() {
        std::vector<uint16_t> boxes;
        for (const DepthEntry& e : depth_order.depth_list) {
            EXPECT_EQ(e.base_colour, e.first_corner / 8 + 1);
            boxes.push_back(static_cast<uint16_t>(e.first_corner / 8));
        }
        return boxes;
    }
};

TEST_F(DepthOrderTest, GreatestKeyIsDrawnFirstAndKeysAreUnsigned) {
    square_box(10, 5000, 20, 20);
    square_box(20, 40000, 30, 30);
    square_box(30, 30000, 40, 40);
    draw_box_field();
    const std::vector<uint16_t> order = sorted_boxes();
    EXPECT_EQ(std::vector<uint16_t>(order.begin(), order.begin() + 3), (std::vector<uint16_t>{20, 30, 10}));
    EXPECT_EQ(pixel(45, 45), 11);  // box 10, drawn last, covers the others
    EXPECT_EQ(pixel(65, 65), 31);  // box 30 covers box 20
    EXPECT_EQ(pixel(65, 35), 21);
    EXPECT_EQ(pixel(75, 75), 31);
}

TEST_F(DepthOrderTest, AmongEqualKeysTheHigherBoxIsDrawnFirst) {
    square_box(3, 7000, 20, 20);
    square_box(40, 7000, 30, 30);
    draw_box_field();
    const std::vector<uint16_t> order = sorted_boxes();
    EXPECT_EQ(order[0], 40);
    EXPECT_EQ(order[1], 3);
    EXPECT_EQ(pixel(45, 45), 4);  // box 3 covers box 40 where they overlap
    EXPECT_EQ(pixel(65, 65), 41);
    // The hidden boxes, all of one key, follow from the highest number down.
    EXPECT_EQ(order[2], 69);
    EXPECT_EQ(order.back(), 0);
}

// Each trial's sort starts from the list the trial before left, as each pass's does.
TEST_F(DepthOrderTest, TheOrderIsThatOfTheExchangeSortThatSwapsEqualKeys) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        // Few distinct keys, so that ties abound, and keys of both halves of the range.
        std::uniform_int_distribution<int> key(0, trial % 2 == 0 ? 6 : 65535);
        DepthList expected{};
        for (uint16_t b = 0; b < box_count; ++b) {
            const auto k = static_cast<uint16_t>(key(random) * (trial % 4 == 0 ? 10000 : 1));
            screen_vertices[b * box_corners].depth = k;
            expected[b] = {k, static_cast<uint16_t>(8 * b), static_cast<uint16_t>(b + 1)};
        }
        for (int i = 0; i < 69; ++i)
            for (int j = i + 1; j < 70; ++j)
                if (expected[i].key <= expected[j].key) std::swap(expected[i], expected[j]);
        draw_box_field();
        for (int i = 0; i < box_count; ++i) {
            ASSERT_EQ(depth_order.depth_list[i].key, expected[i].key) << trial << " " << i;
            ASSERT_EQ(depth_order.depth_list[i].first_corner, expected[i].first_corner) << trial << " " << i;
            ASSERT_EQ(depth_order.depth_list[i].base_colour, expected[i].base_colour) << trial << " " << i;
        }
    }
}

TEST_F(DepthOrderTest, TheBoxWithTheSmallestKeyIsTheOneLeftOut) {
    struct Case {
        const char* what;
        uint16_t box;
        uint16_t key;
        bool drawn;
    };
    for (const Case c : {Case{"smallest key", 55, 50, false}, Case{"a key just above the rest", 55, 101, true},
                         Case{"smallest key, number 0 among equals", 0, hidden_key, false},
                         Case{"equal to the rest, not the lowest number", 1, hidden_key, true}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        square_box(c.box, c.key, 100, 100);
        draw_box_field();
        EXPECT_EQ(pixel(120, 120), c.drawn ? c.box + 1 : 0);
    }
}

// Real boxes through the transform: one on each side of the path shows its top, its near
// face and the side facing the path, each in its own colour.
TEST_F(DepthOrderTest, EachFaceHasItsOwnColourWhereverTheBoxSorts) {
    build_sine_table(sine_table.data(), sine_period);
    build_sine_table(sine_table.data() + sine_period, sine_period);
    camera = {};
    camera.y_offset = -15000;
    box_field = {};
    for (const uint16_t b : {uint16_t{0}, uint16_t{69}}) {
        const int32_t x_offset = b == 0 ? 9000 : -9000;  // box 0 to the viewer's left
        for (int c = 0; c < box_corners; ++c) {
            box_field[b * box_corners + c] = {BoxModel[3 * c] + x_offset, BoxModel[3 * c + 1] * 3,
                                              BoxModel[3 * c + 2] + 26000};
        }
    }
    transform_vertices();
    for (uint16_t b = 1; b < 69; ++b) hide_box(b);
    draw_box_field();
    std::set<int> colours;
    for (int i = 0; i < platform::frame_bytes; ++i) colours.insert(back().read_byte(static_cast<uint16_t>(i)));
    EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 3, 70, 72, 73}));
}

}  // namespace
