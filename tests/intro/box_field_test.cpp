// The box field: the reference field from the random source's start state, the rejection
// of x offsets near the path, the pre-roll, and the scroll with its wrap rule.

#include "intro/render/box_field.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "intro/intro.h"
#include "intro/random_source.h"

namespace {

using namespace intro;

class BoxFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        random_source = {};
        box_field = {};
        intro_state = {};
    }
    static const WorldVertex& corner(int box, int c) { return box_field[box * box_corners + c]; }
    static int32_t near_z(int box) { return corner(box, 2).z; }
    static int32_t far_z(int box) { return corner(box, 0).z; }
    void pre_roll() {
        intro_state.scroll_enabled = 1;
        for (int i = 0; i < pre_roll_steps; ++i) scroll_box_field();
        intro_state.scroll_enabled = 0;
    }
    // Places a box with its near face at near and its far face 3000 behind it.
    static void place_box(int box, int32_t near) {
        for (int c = 0; c < box_corners; ++c)
            box_field[box * box_corners + c].z = (c == 2 || c == 3 || c == 6 || c == 7) ? near : near + 3000;
    }
};

TEST_F(BoxFieldTest, TheReferenceFieldFromTheStartState) {
    generate_box_field();
    // Box 0: x offset −65504, z offset 42816, height 8000, width 889, depth 498.
    EXPECT_EQ(corner(0, 0), (WorldVertex{-67504, 0, 44816}));
    EXPECT_EQ(corner(0, 2), (WorldVertex{-62615, 0, 41314}));
    EXPECT_EQ(corner(0, 6), (WorldVertex{-62615, 10000, 41314}));
    EXPECT_EQ(corner(0, 4), (WorldVertex{-67504, 10000, 44816}));
    // Box 1: the draw 144 is rejected; x offset 63552, z offset −15824, height 5816,
    // width 203, depth 42.
    EXPECT_EQ(corner(1, 0), (WorldVertex{61552, 0, -13824}));
    EXPECT_EQ(corner(1, 6), (WorldVertex{63552 + 2000 + 203, 2000 + 5816, -15824 - 2000 + 42}));
    // 364 draws in all.
    const uint32_t state_after_field = random_source.state;
    random_source = {};
    for (int i = 0; i < 364; ++i) random_draw();
    EXPECT_EQ(random_source.state, state_after_field);
}

// The state from which the next draw is r: the generator run one step backwards.
uint32_t state_before_draw(int32_t r) {
    constexpr uint32_t multiplier = 0x41FBF0E7, increment = 0x17B99;
    uint32_t inverse = multiplier;  // Newton's iteration doubles the correct low bits each time
    for (int i = 0; i < 5; ++i) inverse *= 2 - multiplier * inverse;
    const uint32_t next = static_cast<uint32_t>(r + 4096) << 15;
    return (next - increment) * inverse;
}

TEST_F(BoxFieldTest, XOffsetsOf8000OrLessToEitherSideAreDrawnAgain) {
    struct Case {
        int32_t first_draw;
        bool accepted;
    };
    for (const Case c : {Case{500, false}, Case{-500, false}, Case{501, true}, Case{-501, true}, Case{0, false}}) {
        SCOPED_TRACE(c.first_draw);
        random_source.state = state_before_draw(c.first_draw);
        RandomSource replay = random_source;
        generate_box_field();
        std::swap(random_source, replay);
        ASSERT_EQ(random_draw(), c.first_draw);
        int32_t offset = c.first_draw * 16;
        if (!c.accepted)
            while (offset >= -8000 && offset <= 8000) offset = random_draw() * 16;
        EXPECT_EQ(corner(0, 0).x, -2000 + offset);
        EXPECT_EQ(corner(0, 0).z, 2000 + random_draw() * 16);  // the next draw is the z offset
    }
}

TEST_F(BoxFieldTest, EveryBoxKeepsItsShapeAndStaysOffThePath) {
    generate_box_field();
    for (int b = 0; b < box_count; ++b) {
        SCOPED_TRACE(b);
        const int32_t depth = far_z(b) - near_z(b);
        EXPECT_GE(depth, 2977);
        EXPECT_LE(depth, 4000);
        for (int c = 0; c < box_corners; ++c) {
            const WorldVertex& v = corner(b, c);
            EXPECT_EQ(v.z, c == 0 || c == 1 || c == 4 || c == 5 ? far_z(b) : near_z(b));
            EXPECT_EQ(v.y, c < 4 ? 0 : corner(b, 4).y);
            EXPECT_TRUE(v.x >= 6016 || v.x <= -4993) << v.x;
        }
        EXPECT_GE(corner(b, 4).y, 2000);
        EXPECT_LE(corner(b, 4).y, 18376);
    }
}

TEST_F(BoxFieldTest, ThePreRollBringsEveryBoxIntoRange) {
    generate_box_field();
    const BoxField generated = box_field;
    pre_roll();
    int32_t lowest = near_z(0), highest = near_z(0);
    for (int b = 0; b < box_count; ++b) {
        lowest = std::min(lowest, near_z(b));
        highest = std::max(highest, near_z(b));
        for (int c = 0; c < box_corners; ++c) {
            const int i = b * box_corners + c;
            EXPECT_EQ(box_field[i].x, generated[i].x);
            EXPECT_EQ(box_field[i].y, generated[i].y);
            EXPECT_EQ((generated[i].z - box_field[i].z - 20000) % wrap_distance, 0);
        }
    }
    EXPECT_EQ(lowest, 837);
    EXPECT_EQ(highest, 59548);
}

TEST_F(BoxFieldTest, ScrollingDoesNothingUnlessTheFlagIsExactlyOne) {
    generate_box_field();
    const BoxField generated = box_field;
    for (const uint16_t flag : std::initializer_list<uint16_t>{0, 2, 0xFFFF}) {
        intro_state.scroll_enabled = flag;
        scroll_box_field();
        EXPECT_EQ(box_field, generated) << flag;
    }
}

TEST_F(BoxFieldTest, ABoxReachingZeroIsSentBackWholeAndAloneOncePerCall) {
    struct Case {
        int32_t near_before;
        int32_t near_after;
    };
    const Case cases[] = {
        {1000, 60768},    // reaches 0, which counts
        {1001, 1},        // stays just in front of the viewer
        {-67536, -7768},  // still behind after its wrap: one wrap per call
        {-7768, 52000},  {50000, 49000},
    };
    intro_state.scroll_enabled = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.near_before);
        for (int b = 0; b < box_count; ++b) place_box(b, 30000);
        place_box(5, c.near_before);
        scroll_box_field();
        EXPECT_EQ(near_z(5), c.near_after);
        EXPECT_EQ(far_z(5), c.near_after + 3000);  // the far face moves with it
        EXPECT_EQ(near_z(4), 29000);
        EXPECT_EQ(near_z(6), 29000);
    }
}

}  // namespace
