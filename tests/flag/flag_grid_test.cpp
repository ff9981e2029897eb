// The colours of the flag's 59 × 35 dots.

#include <gtest/gtest.h>

#include <map>

#include "flag/waving_flag.h"

namespace {

using flag::flag_state;

class FlagGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        flag_state = {};
        flag::build_flag_grid();
    }
};

TEST_F(FlagGridTest, HoldsTheRedFieldWhiteCrossAndBlueCrossInTheirCounts) {
    std::map<uint8_t, int> counts;
    for (const auto& column : flag_state.flag_grid)
        for (uint8_t colour : column) ++counts[colour];
    const std::map<uint8_t, int> expected{{flag::light_red, 1081}, {flag::white, 624}, {flag::light_blue, 360}};
    EXPECT_EQ(counts, expected);
}

// The bands, the blue cross over the white one over the red field: each dot takes the
// colour of the innermost band that holds its column or its row.
TEST_F(FlagGridTest, EveryDotTakesTheColourOfItsInnermostBand) {
    auto within = [](uint16_t v, uint16_t first, uint16_t last) { return v >= first && v <= last; };
    for (uint16_t x = 0; x < flag::flag_columns; ++x) {
        for (uint16_t y = 0; y < flag::flag_rows; ++y) {
            uint8_t expected = flag::light_red;
            if (within(x, 16, 27) || within(y, 11, 22)) expected = flag::white;
            if (within(x, 20, 23) || within(y, 15, 18)) expected = flag::light_blue;
            ASSERT_EQ(flag_state.flag_grid[x][y], expected) << "dot (" << x << ", " << y << ")";
        }
    }
}

}  // namespace
