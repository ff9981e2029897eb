// The block's path from its start values through its turns, its changes of leg and the move, the
// stamp it leaves, and frame 1 as it reaches the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/trails/trails_fixture.h"

namespace {

using trails::SmearBlock;
using trails::trails_state;
using trails_test::TrailsTest;

struct BlockFrame {
    SmearBlock seen;     // as the rules find it
    SmearBlock steered;  // after the rules, before the move
    SmearBlock moved;
};

// The block over all 2928 frames, from the start values that start-up sets.
std::vector<BlockFrame> block_path() {
    trails_state = {};
    trails_state.smear_block = {.x = 75, .y = 20, .vx = 1, .vy = 2};
    std::vector<BlockFrame> path(1);  // path[f] is frame f
    for (int frame = 1; frame <= trails::frames_to_show; ++frame) {
        BlockFrame f;
        f.seen = trails_state.smear_block;
        trails::steer_block();
        f.steered = trails_state.smear_block;
        trails::move_block();
        f.moved = trails_state.smear_block;
        path.push_back(f);
    }
    return path;
}

TEST(BlockPath, TheLegsChangeAtTheirFramesAndPositions) {
    const std::vector<BlockFrame> path = block_path();
    struct Event {
        int frame;
        int x, y, state_before, state_after, vx, vy;
        uint8_t colour_offset;
    };
    const Event events[] = {
        {77, 151, 172, 0, 0, 1, -2, 0},  // the bottom edge turns the first leg upward
        {152, 226, 22, 0, 1, -2, 1, 0},   {250, 30, 120, 1, 2, 1, 0, 0},
        {491, 271, 120, 2, 3, -2, -1, 0}, {588, 77, 23, 3, 0, 1, 2, 128},  // through state 4 at once
        {737, 226, 21, 0, 1, -2, 1, 128}, {1172, 79, 23, 3, 0, 1, 2, 0},
    };
    for (const Event& e : events) {
        SCOPED_TRACE(e.frame);
        const BlockFrame& f = path[e.frame];
        EXPECT_EQ(f.seen.x, e.x);
        EXPECT_EQ(f.seen.y, e.y);
        EXPECT_EQ(f.seen.state, e.state_before);
        EXPECT_EQ(f.steered.state, e.state_after);
        EXPECT_EQ(f.steered.vx, e.vx);
        EXPECT_EQ(f.steered.vy, e.vy);
        EXPECT_EQ(f.steered.colour_offset, e.colour_offset);
    }
    // The leg changes in between: frame 835 is 1 to 2 and 1076 is 2 to 3.
    EXPECT_EQ(path[835].steered.state, 2);
    EXPECT_EQ(path[1076].steered.state, 3);
}

TEST(BlockPath, TheColourOffsetFlipsOnlyAtEachReturnToLegZero) {
    const std::vector<BlockFrame> path = block_path();
    std::vector<int> flips;
    for (int frame = 1; frame <= trails::frames_to_show; ++frame)
        if (path[frame].steered.colour_offset != path[frame].seen.colour_offset) flips.push_back(frame);
    EXPECT_EQ(flips, (std::vector<int>{588, 1172, 1758, 2342, 2928}));
    EXPECT_EQ(path[587].moved.colour_offset, 0);
    EXPECT_EQ(path[1171].moved.colour_offset, 128);
    EXPECT_EQ(path[1757].moved.colour_offset, 0);
    EXPECT_EQ(path[2928].moved.colour_offset, 128);
}

// The stamp never reaches the edges, and the rule for x > 309 never fires.
TEST(BlockPath, AfterEveryMoveXStaysIn30To271AndYIn21To172) {
    const std::vector<BlockFrame> path = block_path();
    auto [min_x, max_x] = std::minmax_element(path.begin() + 1, path.end(),
                                              [](const auto& a, const auto& b) { return a.moved.x < b.moved.x; });
    auto [min_y, max_y] = std::minmax_element(path.begin() + 1, path.end(),
                                              [](const auto& a, const auto& b) { return a.moved.y < b.moved.y; });
    EXPECT_EQ(min_x->moved.x, 30);
    EXPECT_EQ(max_x->moved.x, 271);
    EXPECT_EQ(min_y->moved.y, 21);
    EXPECT_EQ(max_y->moved.y, 172);
    for (size_t frame = 1; frame < path.size(); ++frame) ASSERT_NE(path[frame].steered.vx, -1) << frame;
}

// Each rule at its threshold, where it does not fire, and one past it, where it does;
// legs 1 to 3 set their velocities on every frame, whatever they were.
TEST(BlockRules, EachRuleFiresOnePastItsThresholdAndNotAtIt) {
    struct Case {
        const char* what;
        SmearBlock before;
        int16_t state, vx, vy;
        uint8_t colour_offset;
    };
    const Case cases[] = {
        {"x 309", {.x = 309, .y = 100, .vx = 1, .vy = 2, .state = 0}, 0, 1, 2, 0},
        {"x 310 turns left", {.x = 310, .y = 100, .vx = 1, .vy = 2, .state = 0}, 0, -1, 2, 0},
        {"y 170", {.x = 150, .y = 170, .vx = 1, .vy = 2, .state = 0}, 0, 1, 2, 0},
        {"y 171 turns up", {.x = 150, .y = 171, .vx = 1, .vy = 2, .state = 0}, 0, 1, -2, 0},
        {"x 100 at y 22", {.x = 100, .y = 22, .vx = 1, .vy = 2, .state = 0}, 0, 1, 2, 0},
        {"x 101 at y 23", {.x = 101, .y = 23, .vx = 1, .vy = 2, .state = 0}, 0, 1, 2, 0},
        {"x 101 at y 22 starts leg 1", {.x = 101, .y = 22, .vx = 1, .vy = 2, .state = 0}, 1, -2, 1, 0},
        {"leg 1 at x 32", {.x = 32, .y = 100, .state = 1}, 1, -2, 1, 0},
        {"leg 1 at x 31 starts leg 2", {.x = 31, .y = 100, .state = 1}, 2, 1, 0, 0},
        {"leg 2 at x 270", {.x = 270, .y = 120, .state = 2}, 2, 1, 0, 0},
        {"leg 2 at x 271 starts leg 3", {.x = 271, .y = 120, .state = 2}, 3, -2, -1, 0},
        {"leg 3 at y 24", {.x = 150, .y = 24, .state = 3}, 3, -2, -1, 0},
        {"leg 3 at y 23 returns to leg 0", {.x = 150, .y = 23, .state = 3}, 0, 1, 2, 128},
        {"and turns the colour offset back", {.x = 150, .y = 23, .state = 3, .colour_offset = 128}, 0, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trails_state = {};
        trails_state.smear_block = c.before;
        trails::steer_block();
        const SmearBlock& b = trails_state.smear_block;
        EXPECT_EQ(b.state, c.state);
        EXPECT_EQ(b.vx, c.vx);
        EXPECT_EQ(b.vy, c.vy);
        EXPECT_EQ(b.colour_offset, c.colour_offset);
        EXPECT_EQ(b.x, c.before.x);  // steering leaves the position to the move
        EXPECT_EQ(b.y, c.before.y);
    }
}

// A rule that enters a state is followed by the later rules of the same frame.
TEST(BlockRules, AStateEnteredByOneRuleIsActedOnByTheLaterOnesAtOnce) {
    trails_state = {};
    trails_state.smear_block = {.x = 271, .y = 23, .vx = 1, .vy = 0, .state = 2};
    trails::steer_block();  // 2 to 3 at x > 270, then 3 to 4 at y < 24, then 4 to 0
    const SmearBlock& b = trails_state.smear_block;
    EXPECT_EQ(b.state, 0);
    EXPECT_EQ(b.colour_offset, 128);
    EXPECT_EQ(b.vx, 1);
    EXPECT_EQ(b.vy, 2);
}

// The stamp of frame 1 covers columns 77 to 86 and rows 22 to 31: index 2 at its
// top-left, 20 at its bottom-right, and nothing else in the trail.
TEST_F(TrailsTest, FrameOneStampsTheGradientIntoTheTrailAndShowsItWithTheDots) {
    trails::start_up();
    trails::run_frame();
    int lit = 0;
    for (int row = 0; row < platform::frame_height; ++row)
        for (int column = 0; column < platform::frame_width; ++column) {
            const bool inside = column >= 77 && column <= 86 && row >= 22 && row <= 31;
            const uint8_t expected = inside ? static_cast<uint8_t>((row - 21) + (column - 76)) : 0;
            ASSERT_EQ(trail_pixel(column, row), expected) << column << "," << row;
            lit += inside;
        }
    EXPECT_EQ(lit, 100);
    EXPECT_EQ(trail_pixel(77, 22), 2);
    EXPECT_EQ(trail_pixel(86, 31), 20);
    // The screen is the trail with the dots over it, in index 63 (phase 1 + 62).
    const trails::Dot left = trails_state.left_dots[0];  // (1, 7) moves to x 0 and wraps to 319
    EXPECT_EQ(left.x, 319);
    EXPECT_EQ(screen_pixel(left.x, left.y - 1), 63);
    int dots_or_trail = 0;
    for (int row = 0; row < platform::frame_height; ++row)
        for (int column = 0; column < platform::frame_width; ++column) {
            const uint8_t shown = screen_pixel(column, row);
            if (shown != trail_pixel(column, row)) {
                ASSERT_EQ(shown, 63) << column << "," << row;
            }
            dots_or_trail += shown != 0;
        }
    EXPECT_GT(dots_or_trail, 100);
}

TEST_F(TrailsTest, WithTheColourOffsetAt128TheStampUsesIndices130To148) {
    trails::obtain_frames();
    trails_state.trail_buffer.fill_frame(0);
    trails_state.smear_block = {.x = 100, .y = 50, .colour_offset = 128};
    trails::stamp_block();
    EXPECT_EQ(trail_pixel(101, 50), 130);
    EXPECT_EQ(trail_pixel(110, 59), 148);
    EXPECT_EQ(trail_pixel(100, 50), 0);
    EXPECT_EQ(trail_pixel(111, 59), 0);
}

}  // namespace
