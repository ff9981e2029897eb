// The camera: at rest for nine calls, the reference values of calls 10 to 12, the roll's
// asymmetry for small sines, the roll_shift cycle, and the two flags of the schedule.

#include "intro/render/camera.h"

#include <gtest/gtest.h>

#include "intro/intro.h"
#include "intro/sine_table.h"

namespace {

using namespace intro;

// Drives update_camera through numbered calls and reads the results back from the globals camera
// and intro_state. Because the outcome depends on how many calls came before, every test counts
// from a cleared camera.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = {};
        intro_state = {};
        // Two periods are filled back to back. Rebuilding them for each test also undoes the entry
        // that SmallSinesRollAsymmetrically overwrites.
        build_sine_table(sine_table.data(), sine_period);
        build_sine_table(sine_table.data() + sine_period, sine_period);
    }
    static void calls(int count) {
        for (int i = 0; i < count; ++i) update_camera();
    }
};

TEST_F(CameraTest, RestsForNineCallsThenSwaysFromTheTenth) {
    calls(9);
    EXPECT_EQ(camera.sway_enabled, 0);
    EXPECT_EQ(camera.phases, (std::array<uint16_t, 7>{}));
    EXPECT_EQ(camera.x_offset, 0);
    EXPECT_EQ(camera.y_offset, -15000);
    EXPECT_EQ(camera.roll, 0);
    EXPECT_EQ(camera.depth_offset, 1000);
    struct Expected {
        int32_t x_offset, y_offset;
        uint16_t roll;
    };
    for (const Expected e : {Expected{1152, -14680, 8}, Expected{2304, -14360, 36}, Expected{3392, -14072, 56}}) {
        update_camera();
        SCOPED_TRACE(camera.call_count);
        EXPECT_EQ(camera.sway_enabled, 1);
        EXPECT_EQ(camera.x_offset, e.x_offset);
        EXPECT_EQ(camera.y_offset, e.y_offset);
        EXPECT_EQ(camera.roll, e.roll);
    }
    // Three swaying calls have passed, so each phase holds three of its steps: phase 0 moves 4 a
    // call and phase 6 moves 48.
    EXPECT_EQ(camera.phases, (std::array<uint16_t, 7>{12, 96, 192, 192, 36, 48, 144}));
}

TEST_F(CameraTest, ScrollingIsSwitchedOnAtTheHundredAndFiftiethCallOnly) {
    calls(149);
    EXPECT_EQ(intro_state.scroll_enabled, 0);
    update_camera();
    EXPECT_EQ(intro_state.scroll_enabled, 1);
    intro_state.scroll_enabled = 0;  // an equality test on the count: never set again
    calls(850);
    EXPECT_EQ(intro_state.scroll_enabled, 0);
    EXPECT_EQ(camera.call_count, 1000);
}

TEST_F(CameraTest, SmallSinesRollAsymmetrically) {
    struct Case {
        int32_t sine;
        uint8_t roll_shift;
        uint16_t roll;
    };
    // The values fit a sine halved with rounding down, shifted left, then masked to a multiple of
    // 4 below 4096: 127 with shift 3 gives 63, then 504, while −1 with shift 1 gives −1, −2, then
    // 4092.
    const Case cases[] = {
        {3, 1, 0},     {2, 1, 0},       {-1, 1, 4092}, {-3, 1, 4092},   {-4, 1, 4092}, {-5, 1, 4088},
        {128, 1, 128}, {-128, 1, 3968}, {128, 2, 256}, {-128, 3, 3584}, {127, 3, 504}, {-127, 2, 3840},
    };
    // Phase 6 stays at angle 4 (entry 1) while the sway is off; that entry is made to
    // hold each sine in turn.
    for (const Case c : cases) {
        SCOPED_TRACE(testing::Message() << c.sine << " << " << int{c.roll_shift});
        // Clearing call_count makes every case a first call. Without it the tenth case would start
        // the sway and move phase 6 off its entry.
        camera = {};
        camera.phases[6] = 4;
        camera.roll_shift = c.roll_shift;
        sine_table[1] = c.sine;
        update_camera();
        EXPECT_EQ(camera.roll, c.roll);
    }
}

TEST_F(CameraTest, RollShiftCyclesOneTwoThreeAfterCalls10And266And522And778) {
    std::vector<std::pair<uint16_t, uint8_t>> changes;
    uint8_t shift = camera.roll_shift;
    for (int call = 1; call <= 1000; ++call) {
        update_camera();
        if (camera.roll_shift != shift) changes.emplace_back(camera.call_count, camera.roll_shift);
        shift = camera.roll_shift;
    }
    // Phase 6 first stands at 48 after call 10, and 256 steps of 48 make exactly three turns of
    // 4096, hence the spacing of 256.
    const std::vector<std::pair<uint16_t, uint8_t>> expected{{10, 2}, {266, 3}, {522, 1}, {778, 2}};
    EXPECT_EQ(changes, expected);
}

TEST_F(CameraTest, OffsetsStayWithinTheirRanges) {
    for (int call = 1; call <= 1000; ++call) {
        update_camera();
        ASSERT_GE(camera.x_offset, -24576);
        ASSERT_LE(camera.x_offset, 24576);
        // The bounds lie 6144 either side of the resting −15000.
        ASSERT_GE(camera.y_offset, -21144);
        ASSERT_LE(camera.y_offset, -8856);
        ASSERT_EQ(camera.roll % 4, 0);
        ASSERT_LT(camera.roll, 4096);
    }
}

}  // namespace
