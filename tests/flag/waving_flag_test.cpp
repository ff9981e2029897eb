// The flag's frames on a fresh machine: where frame 1 puts its dots, how each dot is
// erased before it is drawn again, the phase's steps, the reach of the waves, and a
// whole run of 700 frames seen at every retrace.

#include "flag/waving_flag.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "flag/program_reset.h"
#include "flag/wave_table.h"
#include "tests/support/machine_fixture.h"

namespace {

using flag::flag_state;
using platform::frame_width;

constexpr uint16_t offset_of(uint16_t column, uint16_t row) {
    return static_cast<uint16_t>(frame_width * row + column);
}

// The machine as the program leaves it after start-up: the table built, mode 0x13 set.
class WavingFlagTest : public test_support::MachineTest {
protected:
    void SetUp() override {
        flag::reset_program();
        flag::build_wave_table();
        platform::set_video_mode(platform::video_mode::graphics_320x200);
    }
    uint8_t pixel(uint16_t column, uint16_t row) const { return machine.screen().video[offset_of(column, row)]; }
    int64_t lit_pixels() const {
        const uint8_t* video = machine.screen().video;
        return std::count_if(video, video + platform::frame_bytes, [](uint8_t b) { return b != 0; });
    }
};

TEST_F(WavingFlagTest, FrameOnePutsEachDotAtItsColumnRowAndColour) {
    flag::build_flag_grid();
    flag::draw_flag_frame();
    struct Dot {
        uint16_t x, y, column, row;
        uint8_t colour;
    };
    const Dot dots[] = {{0, 0, 10, 10, flag::light_red},
                        {58, 34, 309, 185, flag::light_red},
                        {20, 15, 119, 88, flag::light_blue},
                        {16, 11, 92, 72, flag::white},
                        {58, 0, 292, 1, flag::light_red}};
    for (const Dot& dot : dots) {
        EXPECT_EQ(flag_state.dot_offsets[dot.x][dot.y], offset_of(dot.column, dot.row)) << dot.x << ", " << dot.y;
        EXPECT_EQ(pixel(dot.column, dot.row), dot.colour) << dot.x << ", " << dot.y;
    }
    EXPECT_EQ(flag_state.dot_offsets[0][0], 3210);
    EXPECT_EQ(lit_pixels(), 2065);
    EXPECT_EQ(pixel(0, 0), 0);
}

TEST_F(WavingFlagTest, FrameTwoErasesEachDotWhereItWasBeforeDrawingItAnew) {
    flag::build_flag_grid();
    flag::draw_flag_frame();
    flag::draw_flag_frame();
    EXPECT_EQ(pixel(10, 10), 0);
    EXPECT_EQ(pixel(11, 11), flag::light_red);
    EXPECT_EQ(flag_state.dot_offsets[0][0], offset_of(11, 11));
    EXPECT_EQ(lit_pixels(), 2065);
}

TEST_F(WavingFlagTest, ADotLandingWhereItWasLastDrawnStaysLit) {
    // Drawing before erasing would leave (10, 10) black.
    flag::build_flag_grid();
    flag_state.dot_offsets[0][0] = offset_of(10, 10);
    flag::draw_flag_frame();
    EXPECT_EQ(pixel(10, 10), flag::light_red);
}

// The dots are handled x outer, y from row 34 down to row 0: a stale offset planted in a
// dot handled later erases the new pixel of a dot handled earlier.
TEST_F(WavingFlagTest, DotsAreHandledColumnByColumnFromTheBottomRowUp) {
    flag::build_flag_grid();
    flag::draw_flag_frame();
    const uint16_t bottom_of_column_0 = flag_state.dot_offsets[0][34];
    const uint16_t top_of_column_0 = flag_state.dot_offsets[0][0];

    flag_state = {};
    flag::build_flag_grid();
    platform::set_video_mode(platform::video_mode::graphics_320x200);
    flag_state.dot_offsets[0][33] = bottom_of_column_0;  // handled after (0, 34)
    flag_state.dot_offsets[1][34] = top_of_column_0;     // handled after (0, 0)
    flag::draw_flag_frame();
    EXPECT_EQ(machine.screen().video[bottom_of_column_0], 0);
    EXPECT_EQ(machine.screen().video[top_of_column_0], 0);
    EXPECT_EQ(lit_pixels(), 2063);
}

TEST_F(WavingFlagTest, ThePhaseStepsByTwoModulo255From254ToOne) {
    flag::build_flag_grid();
    auto phase_of_frame = [](uint16_t frame) {
        flag_state.wave_phase = 0;
        for (uint16_t f = 1; f < frame; ++f) flag::draw_flag_frame();
        return flag_state.wave_phase;
    };
    EXPECT_EQ(phase_of_frame(1), 0);
    EXPECT_EQ(phase_of_frame(2), 2);
    EXPECT_EQ(phase_of_frame(128), 254);
    EXPECT_EQ(phase_of_frame(129), 1);
    EXPECT_EQ(phase_of_frame(700), 123);
}

TEST_F(WavingFlagTest, OverAWholePhaseCycleNoDotLeavesTheTwentyPixelsRightAndBelowItsGridPoint) {
    flag::build_flag_grid();
    int lowest = 20, highest = 0;
    for (int frame = 0; frame < flag::phase_period; ++frame) {
        flag::draw_flag_frame();
        for (uint16_t x = 0; x < flag::flag_columns; ++x) {
            for (uint16_t y = 0; y < flag::flag_rows; ++y) {
                const uint16_t offset = flag_state.dot_offsets[x][y];
                const int right = offset % frame_width - 5 * x;
                const int below = offset / frame_width - 5 * y;
                ASSERT_TRUE(right >= 0 && right <= 20 && below >= 0 && below <= 20) << x << ", " << y;
                lowest = std::min({lowest, right, below});
                highest = std::max({highest, right, below});
            }
        }
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 20);
}

// What the screen holds at the start of each retrace: the number of lit pixels and the
// rightmost column and lowest row among them.
struct ScreenCounter : platform::pc::MachineObserver {
    struct Seen {
        int64_t lit = 0;
        int right = 0, bottom = 0;
    };
    std::vector<Seen> refreshes;
    void on_refresh(const platform::pc::RefreshView& view) override {
        Seen seen;
        for (int offset = 0; offset < platform::frame_bytes; ++offset) {
            if (view.screen.video[offset] == 0) continue;
            ++seen.lit;
            seen.right = std::max(seen.right, offset % frame_width);
            seen.bottom = std::max(seen.bottom, offset / frame_width);
        }
        refreshes.push_back(seen);
    }
};

TEST_F(WavingFlagTest, AWholeRunShowsSevenHundredFramesOfExactly2065DotsOnBlack) {
    ScreenCounter counter;
    machine.add_observer(&counter);
    flag::run_flag();
    EXPECT_EQ(flag_state.frame_count, flag::flag_frames);
    ASSERT_EQ(counter.refreshes.size(), 700u);
    EXPECT_EQ(counter.refreshes[0].lit, 0);  // the mode set's cleared screen
    for (size_t n = 1; n < counter.refreshes.size(); ++n) {
        const auto& seen = counter.refreshes[n];
        ASSERT_EQ(seen.lit, 2065) << "refresh " << n + 1;
        ASSERT_LE(seen.right, 310) << "refresh " << n + 1;
        ASSERT_LE(seen.bottom, 190) << "refresh " << n + 1;
    }
    EXPECT_EQ(lit_pixels(), 2065);  // the 700th frame is drawn, though no retrace shows it
}

}  // namespace
