// The wave table built at start-up: its telling rows and how often each value occurs.

#include "flag/wave_table.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class WaveTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The table is global, so clearing it keeps values from an earlier build from passing for
        // this one's.
        flag::wave_table = {};
        flag::build_wave_table();
    }
};

TEST_F(WaveTableTest, TellingRowsFollowTwoSinePeriodsOver255Entries) {
    // Each value is 10 + 10 sin(4π · index / 255), rounded: entry 8 gives 13.84, so 14, and entry
    // 254 gives 9.51, so 10.
    const std::pair<size_t, uint16_t> rows[] = {{0, 10},   {8, 14},   {16, 17},  {32, 20}, {64, 10},  {96, 0},
                                                {128, 10}, {160, 20}, {191, 10}, {224, 0}, {254, 10}, {255, 10}};
    for (const auto& [index, value] : rows) EXPECT_EQ(flag::wave_table[index], value) << "entry " << index;
}

TEST_F(WaveTableTest, EveryValueFromZeroToTwentyOccursAndTheExtremesTwentySixTimesEach) {
    const auto& table = flag::wave_table;
    for (uint16_t value = 0; value <= 20; ++value)
        EXPECT_GT(std::count(table.begin(), table.end(), value), 0) << "value " << value;
    // Each of the two troughs rounds to 0 over 13 entries, 90 to 102 and 217 to 229.
    EXPECT_EQ(std::count(table.begin(), table.end(), 0), 26);
    EXPECT_EQ(std::count(table.begin(), table.end(), 20), 26);
    // The loop above would not notice a stray value over 20.
    EXPECT_EQ(*std::max_element(table.begin(), table.end()), 20);
}

}  // namespace
