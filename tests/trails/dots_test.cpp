// TrailsRandom from its load-time seed, where start-up places the dots, and how the
// dots drift, wrap and are drawn.

#include <gtest/gtest.h>

#include "tests/trails/trails_fixture.h"

namespace {

using trails::trails_state;
using trails_test::TrailsTest;

TEST_F(TrailsTest, TheFirstDrawFromSeedZeroSetsTheSeedToOneAndGivesZero) {
    EXPECT_EQ(trails::random_below(319), 0);
    EXPECT_EQ(trails::trails_random.seed, 1u);
    // The second seed, 134775814, times 0xFFFF needs all 48 bits of the product.
    EXPECT_EQ(trails::random_below(0xFFFF), (uint64_t{134775814} * 0xFFFF) >> 32);
    EXPECT_EQ(trails::trails_random.seed, 134775814u);
}

TEST_F(TrailsTest, StartUpPlacesTheDotsFromTheFixedSequence) {
    trails::place_dots();
    struct Expected {
        int index;
        int left_x, left_y, down_x, down_y;
    };
    for (const Expected& e :
         {Expected{0, 1, 7, 275, 41}, Expected{1, 88, 134, 102, 33}, Expected{499, 129, 19, 196, 36}}) {
        SCOPED_TRACE(e.index + 1);
        EXPECT_EQ(trails_state.left_dots[e.index].x, e.left_x);
        EXPECT_EQ(trails_state.left_dots[e.index].y, e.left_y);
        EXPECT_EQ(trails_state.down_dots[e.index].x, e.down_x);
        EXPECT_EQ(trails_state.down_dots[e.index].y, e.down_y);
    }
    for (const auto* dots : {&trails_state.left_dots, &trails_state.down_dots})
        for (const trails::Dot& dot : *dots) {
            EXPECT_TRUE(dot.x >= 1 && dot.x <= 319) << dot.x;
            EXPECT_TRUE(dot.y >= 1 && dot.y <= 199) << dot.y;
        }
}

// Each dot moves before it is drawn; left dots wrap from column 1 to 319 and down dots
// from y 199 (row 198) to y 1 (row 0). Every dot takes the frame's phase + 62.
TEST_F(TrailsTest, DotsMoveThenWrapThenAreDrawnInThePhasesColour) {
    trails::obtain_frames();
    struct Case {
        trails::Dot left_before, down_before;
        trails::Dot left_after, down_after;
    };
    const Case cases[] = {
        {{1, 50}, {100, 199}, {319, 50}, {100, 1}},  // both wrap
        {{2, 50}, {100, 198}, {1, 50}, {100, 199}},  // both reach the edge without wrapping
        {{319, 1}, {319, 1}, {318, 1}, {319, 2}},    // the top row and the last column
    };
    for (const Case& c : cases) {
        trails_state.back_buffer.fill_frame(0);
        for (auto& dot : trails_state.left_dots) dot = c.left_before;
        for (auto& dot : trails_state.down_dots) dot = c.down_before;
        trails_state.palette_phase = 200;
        trails::draw_dots();
        const trails::Dot left = trails_state.left_dots[0];
        const trails::Dot down = trails_state.down_dots[0];
        EXPECT_EQ(left.x, c.left_after.x);
        EXPECT_EQ(left.y, c.left_after.y);
        EXPECT_EQ(down.x, c.down_after.x);
        EXPECT_EQ(down.y, c.down_after.y);
        EXPECT_EQ(back_pixel(left.x, left.y - 1), 6);  // (200 + 62) mod 256
        EXPECT_EQ(back_pixel(down.x, down.y - 1), 6);
    }
}

}  // namespace
