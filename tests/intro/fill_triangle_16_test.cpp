// The DOS build's 16-bit triangle fill against the C++ rasterizer, run in a real-mode
// processor on the host: for the hard triangles (slivers a row or a column wide, corners
// at the 16-bit wrap, far off the frame, the rasterizer's own examples) and many random
// ones, both must write the same bytes, and nothing outside the frame, with either edge
// stepping of the C++ fill; and the rows the 16-bit fill notes for the DOS build's clear
// and copy must hold every row it wrote.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "intro/render/rasterizer.h"
#include "tests/intro/back_buffer_fixture.h"
#include "tests/intro/edge_steppings.h"
#include "tests/intro/flight_16_runner.h"

namespace {

using namespace intro;
using Corners = std::array<int16_t, 6>;
using Ranges = std::vector<std::pair<int, int>>;

constexpr uint8_t guard_byte = 0xA5;

class FillTriangle16Test : public intro_test::BackBufferTest, public testing::WithParamInterface<EdgeStepping> {
protected:
    void SetUp() override {
        BackBufferTest::SetUp();
        bind_span_buffer();
        cpp_frame = machine.memory_at(uint32_t{back_buffer_home_segment} << 4);
        for (std::span<uint8_t> segment : {std::span<uint8_t>(cpp_frame, 65536), fill16.spans()}) {
            std::memset(segment.data(), 0, platform::frame_bytes);
            std::memset(segment.data() + platform::frame_bytes, guard_byte, 65536 - platform::frame_bytes);
        }
    }

    static std::string text(const Corners& c) {
        return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + "), (" + std::to_string(c[2]) + ", " +
               std::to_string(c[3]) + "), (" + std::to_string(c[4]) + ", " + std::to_string(c[5]) + ")";
    }

    // Both fills of one triangle onto what each drew before; the two segments compared
    // whole, and the rows outside those the 16-bit fill noted left as they were.
    void check(const Corners& c, uint8_t colour) {
        depth_order.face_colour = colour;
        intro_test::fill_triangle_stepped(GetParam(), c);
        const std::vector<uint8_t> before(fill16.spans().begin(), fill16.spans().begin() + platform::frame_bytes);
        fill16.set_drawn_rows(no_drawn_rows);
        ASSERT_TRUE(fill16.fill(c, colour)) << text(c) << ": " << fill16.failure;
        ASSERT_EQ(0, std::memcmp(fill16.spans().data(), cpp_frame, 65536)) << text(c) << " drew differently";
        const DrawnRows rows = fill16.drawn_rows();
        ASSERT_LE(rows.first, platform::frame_height) << text(c);
        ASSERT_LE(rows.end, platform::frame_height) << text(c);
        for (uint16_t row = 0; row < platform::frame_height; ++row) {
            if (row >= rows.first && row < rows.end) continue;
            const size_t start = size_t{row} * platform::frame_width;
            ASSERT_EQ(0, std::memcmp(before.data() + start, fill16.spans().data() + start, platform::frame_width))
                << text(c) << " wrote row " << row << " outside the rows it noted, " << rows.first << " to "
                << rows.end;
        }
    }

    void throw_triangles(int count, const Ranges& xs, const Ranges& ys, uint32_t seed) {
        std::mt19937 random(seed);
        auto value_from = [&](const Ranges& ranges) {
            const auto& [low, high] = ranges[std::uniform_int_distribution<size_t>(0, ranges.size() - 1)(random)];
            return static_cast<int16_t>(std::uniform_int_distribution<int>(low, high)(random));
        };
        for (int i = 0; i < count && !HasFatalFailure(); ++i) {
            Corners c{};
            for (size_t k = 0; k < c.size(); ++k) c[k] = value_from(k % 2 == 0 ? xs : ys);
            check(c, static_cast<uint8_t>(1 + random() % 255));
        }
    }

    static inline const std::string binary = PC_FLIGHT_16;
    intro_test::FillTriangle16 fill16{binary};
    uint8_t* cpp_frame = nullptr;
};

TEST_P(FillTriangle16Test, TheHardTrianglesDrawAsInCpp) {
    // clang-format off
    const Corners cases[] = {
        // The rasterizer's examples: lag, flat top and bottom, winding, rejection, clipping.
        {0, 0, 10, 5, 0, 10}, {0, 0, 10, 0, 0, 10}, {0, 0, 10, 10, 0, 10}, {5, 0, 10, 3, 0, 10},
        {0, 0, 0, 10, 10, 0}, {0, 0, 200, 0, 0, 200}, {0, 0, 0, 200, 200, 0}, {-10, 250, 400, -5, 330, 300},
        {319, 10, 330, 10, 319, 20}, {-50, 50, 400, 60, -40, 70}, {-1000, 0, 10, 5, 0, 10}, {0, 0, 10, 5, -1000, 10},
        {318, -20, -40, 250, 330, 250}, {319, -20, -40, 250, 330, 250}, {-30, -10, 330, -10, -5, 198},
        {-30, -10, 330, -10, -5, 199}, {-118, 21860, 32512, 37, 4, -1}, {319, 10, 330, 15, 319, 20},
        // Slivers one row tall and one column wide, in and at the edges of the frame.
        {10, 50, 300, 51, 5, 51}, {0, 199, 319, 199, 0, 200}, {-5, 0, 325, 0, 160, 1}, {160, 10, 161, 100, 160, 190},
        {0, 0, 1, 199, 0, 199}, {319, 0, 320, 199, 319, 199}, {318, 0, 319, 199, 318, 198}, {-1, 0, 0, 199, -1, 199},
        {100, -1, 101, 0, 100, 0}, {50, 199, 51, 200, 50, 200}, {7, 7, 8, 8, 7, 8},
        // Corners at the 16-bit wrap of the bias, and at the ends of the range.
        {22767, 0, 22768, 100, 0, 100}, {0, 22767, 100, 22768, 0, 22768}, {-32768, -32768, 32767, 32767, -32768, 32767},
        {32767, -32768, 32767, 32767, -32768, 0}, {0, -32768, 300, 32767, 0, 32767}, {-22768, 0, 300, 100, -22768, 150},
        {-22769, 0, 300, 100, -22769, 150}, {10, -22768, 300, 22767, 5, 22767}, {100, 22767, 200, 22767, 150, -10},
        {-10000, 50, 10000, 60, -10000, 70}, {32767, 10, -32768, 20, 32767, 30}, {160, -32768, 170, 32767, 150, 32767},
        // Far off the frame: beside it, above and below it, and across it from far away.
        {-30000, -30000, -20000, 100, -25000, 30000}, {400, -100, 30000, 100, 500, 300}, {-200, -5000, -1, 5000, -300, 5000},
        {320, -5000, 30000, 5000, 320, 5000}, {0, -30000, 300, -200, 0, -1}, {0, 200, 300, 5000, 0, 30000},
        {-16000, -16000, 16000, 100, -16000, 16000}, {-20000, 100, 20000, 101, 0, 102}, {5, -16383, 300, 0, 5, 0},
        {5, -16384, 300, 0, 5, 0}, {5, -16385, 300, 16000, 5, 16000}, {-5, -30000, 5, 30000, -5, 30000},
        // Rows above the frame passed over in one step: thousands of carries, 2 dy at its
        // greatest (16383 rows), and from the 16-bit wrap of the biased rows.
        {0, -16000, 300, 100, 10, 150}, {-200, -16283, 500, 100, 300, 50}, {100, 22768, 250, 150, 40, 60},
        // Edges of 2, 4 and 256 rows, which divide 2^31, whose columns round from a half.
        {10, 0, 20, 2, 9, 2}, {100, 10, 120, 14, 98, 14}, {200, 0, 250, 200, 72, 256}, {5, 3, 200, 131, 3, 259},
    };
    // clang-format on
    uint8_t colour = 1;
    for (const Corners& c : cases) {
        check(c, colour++);
        // The same triangle turned the other way round, and mirrored across both axes.
        check({c[0], c[1], c[4], c[5], c[2], c[3]}, colour++);
        check({static_cast<int16_t>(319 - c[0]), c[1], static_cast<int16_t>(319 - c[2]), c[3],
               static_cast<int16_t>(319 - c[4]), c[5]},
              colour++);
        if (HasFatalFailure()) return;
    }
}

TEST_F(FillTriangle16Test, SinglePixelsAndRunsGoThroughTheirOwnBindings) {
    // Flat top: row 0 is the one pixel at 10, then the run 0 to 10.
    ASSERT_TRUE(fill16.fill({0, 0, 10, 0, 0, 10}, 9, intro_test::FillTriangle16::pixel_segment)) << fill16.failure;
    EXPECT_EQ(fill16.pixels()[10], 9);
    EXPECT_EQ(fill16.pixels()[9], 0);
    EXPECT_EQ(fill16.spans()[10], 9);
    EXPECT_EQ(fill16.spans()[0], 9);
}

// The noted rows start as the whole frame, which the first pass copies and clears; each
// triangle notes its corners' rows clamped to the frame, and those that write no row of
// it (above it, wrapped there, below it) at most the end, 200.
TEST_F(FillTriangle16Test, EachTriangleNotesItsRowsWithinTheFrame) {
    EXPECT_EQ(fill16.drawn_rows().first, 0);
    EXPECT_EQ(fill16.drawn_rows().end, platform::frame_height);
    struct Case {
        Corners corners;
        uint16_t first, end;
    };
    // clang-format off
    const Case cases[] = {
        {{10, 20, 100, 30, 50, 40}, 20, 41},          // fixed-point rows
        {{10, 190, 100, 195, 50, 250}, 190, 200},     // fixed-point rows, cut at 199
        {{-10, 20, 330, 30, 50, 40}, 20, 41},         // error terms, across both sides
        {{10, -20, 100, 30, 50, 250}, 0, 200},        // error terms, above and below the frame
        {{10, -50, 100, -40, 50, -30}, 200, 0},       // above the frame
        {{10, 30000, 100, 30010, 50, 30020}, 200, 0}, // rows wrapped by the bias, read as above it
        {{10, 250, 100, 260, 50, 270}, 200, 0},       // below the frame, fixed-point rows
        {{-10, 250, 330, 260, 50, 270}, 200, 200},    // below the frame, error terms
    };
    // clang-format on
    for (const Case& c : cases) {
        fill16.set_drawn_rows(no_drawn_rows);
        ASSERT_TRUE(fill16.fill(c.corners, 1)) << text(c.corners) << ": " << fill16.failure;
        EXPECT_EQ(fill16.drawn_rows().first, c.first) << text(c.corners);
        EXPECT_EQ(fill16.drawn_rows().end, c.end) << text(c.corners);
    }
}

const Ranges whole_range{{-32768, 32767}};

TEST_P(FillTriangle16Test, RandomTrianglesDrawAsInCpp) {
    throw_triangles(6000, whole_range, whole_range, 1);
    throw_triangles(6000, {{-2000, 2300}}, {{-2000, 2200}}, 2);
    throw_triangles(6000, {{-40, 360}}, {{-40, 240}}, 3);
    throw_triangles(1000, {{-400, 720}}, whole_range, 4);
    const Ranges near_and_wrapping{{-300, 400}, {22000, 32767}, {-32768, -20000}};
    throw_triangles(6000, near_and_wrapping, near_and_wrapping, 5);
}

INSTANTIATE_TEST_SUITE_P(EdgeSteppings, FillTriangle16Test, intro_test::edge_steppings, intro_test::stepping_name);

}  // namespace
