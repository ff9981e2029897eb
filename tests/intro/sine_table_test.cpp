// The sine table (both copies, its telling rows and sums, the angle convention) and the
// random source's fixed sequence of draws.

#include "intro/sine_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>
#include <span>

#include "intro/random_source.h"

namespace {

using namespace intro;

class SineTableTest : public ::testing::Test {
protected:
    // The table is global, so it is cleared first and no entry left by another test can pass for a
    // freshly built one. Each call fills one period; the second starts where the first ends, which
    // lets a quarter-turn offset read on past entry 1023 without wrapping.
    void SetUp() override {
        sine_table = {};
        build_sine_table(sine_table.data(), sine_period);
        build_sine_table(sine_table.data() + sine_period, sine_period);
    }
};

TEST_F(SineTableTest, EveryEntryOfBothCopiesIsTheRoundedScaledSine) {
    for (int i = 0; i < sine_period; ++i) {
        // Entry 3, for example, is 128 · sin(6π / 1024) ≈ 2.36, which rounds to 2.
        const double exact = 128.0 * std::sin(2.0 * std::numbers::pi * i / 1024.0);
        ASSERT_EQ(sine_table[i], std::lround(exact)) << i;
        ASSERT_EQ(sine_table[i + sine_period], sine_table[i]) << i;
    }
}

// The DOS build's x87 loop (intro/dos/sine_table.cpp) keeps the angle and its step in
// extended precision: the same sums in long double give the same entries.
TEST_F(SineTableTest, ExtendedPrecisionGivesTheSameEntries) {
    const long double step = 2 * std::numbers::pi_v<long double> / sine_period;
    long double angle = 0;
    // The angle is summed step by step, not computed as i · step, so accumulated error is part of
    // what is compared. No exact value lies halfway between integers, so nearbyint and lround
    // cannot part on a tie.
    for (int i = 0; i < sine_period; ++i, angle += step)
        ASSERT_EQ(sine_table[i], static_cast<int32_t>(std::nearbyint(std::sin(angle) * 128))) << i;
}

TEST_F(SineTableTest, TellingRowsAndSums) {
    const std::vector<std::pair<int, int32_t>> rows{{0, 0},   {1, 1},    {2, 2},      {3, 2},
                                                    {4, 3},   {64, 49},  {128, 91},   {256, 128},
                                                    {512, 0}, {513, -1}, {768, -128}, {1023, -1}};
    for (const auto& [index, entry] : rows) EXPECT_EQ(sine_table[index], entry) << index;
    // The peak is flat because 128 · cos(14 · 2π / 1024) ≈ 127.53 still rounds up to 128, while 15
    // entries from the centre at 256 it is about 127.46 and gives 127.
    for (int i = 242; i <= 270; ++i) EXPECT_EQ(sine_table[i], 128) << i;
    EXPECT_EQ(sine_table[241], 127);
    EXPECT_EQ(sine_table[271], 127);
    for (int i = 754; i <= 782; ++i) EXPECT_EQ(sine_table[i], -128) << i;
    const auto period = std::span(sine_table).first(sine_period);
    EXPECT_EQ(std::accumulate(period.begin(), period.begin() + 256, 0), 20797);
    EXPECT_EQ(std::accumulate(period.begin(), period.end(), 0), 0);
    // This follows from the quarter sum, which leaves out the peak at 256: each half wave is 2 ·
    // 20797 + 128 = 41722, and two of them make 83444.
    EXPECT_EQ(std::accumulate(period.begin(), period.end(), 0, [](int sum, int32_t v) { return sum + std::abs(v); }),
              83444);
    // The first check mirrors the half wave about entry 256; the second negates it half a turn
    // later.
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(sine_table[512 - i], sine_table[i]) << i;
        ASSERT_EQ(sine_table[(512 + i) % 1024], -sine_table[i]) << i;
    }
}

// An angle is four times its entry's index, and a cosine reads 256 entries further on: 0xFFC / 4 +
// 256 = 1279.
TEST_F(SineTableTest, AnglesReadSinesAndQuarterTurnLaterCosines) {
    EXPECT_EQ(sine_of(0), 0);
    EXPECT_EQ(cosine_of(0), 128);
    EXPECT_EQ(sine_of(256), 49);       // entry 64
    EXPECT_EQ(cosine_of(0xFFC), 128);  // entry 1279, in the second copy
    EXPECT_EQ(sine_of(0xC00), -128);
    EXPECT_EQ(cosine_of(0xD00), 49);  // entry 1088, equal to entry 64
}

TEST(RandomSource, TheFirstTwelveDrawsFromStateZero) {
    random_source = {};
    const std::vector<int32_t> expected{-4094, 2676, 3048, 2937, -3598, 144, 3972, -989, 2775, 2251, -4054, 4006};
    std::vector<int32_t> draws;
    for (size_t i = 0; i < expected.size(); ++i) {
        draws.push_back(random_draw());
        if (i == 0) {
            // Checking the state after one draw tells a wrong state step from a wrong value
            // derived from it.
            EXPECT_EQ(random_source.state, 0x17B99u);
        }
    }
    EXPECT_EQ(draws, expected);
    random_source = {};  // back at 0, the same sequence again
    EXPECT_EQ(random_draw(), -4094);
}

TEST(RandomSource, DrawsStayWithinMinus4096To4095AndReachBothEnds) {
    random_source = {};
    int32_t low = 0, high = 0;
    // About 24 draws for each of the 8192 possible values; the fixed starting state makes the
    // outcome the same on every run.
    for (int i = 0; i < 200000; ++i) {
        const int32_t r = random_draw();
        ASSERT_GE(r, -4096);
        ASSERT_LE(r, 4095);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_EQ(low, -4096);
    EXPECT_EQ(high, 4095);
}

}  // namespace
