// Arbitrary triangles, every value drawn over the whole signed 16-bit range or near the
// frame: fill_triangle never touches the 1536 bytes of the segment beyond the frame, and
// its picture equals the plain row-by-row oracle's, shortcuts and all, with either edge
// stepping.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "intro/render/rasterizer.h"
#include "tests/intro/back_buffer_fixture.h"
#include "tests/intro/edge_steppings.h"
#include "tests/intro/reference_rasterizer.h"

namespace {

using namespace intro;

constexpr uint8_t guard_byte = 0xA5;

using Ranges = std::vector<std::pair<int, int>>;

class RasterizerPropertyTest : public intro_test::BackBufferTest, public testing::WithParamInterface<EdgeStepping> {
protected:
    void SetUp() override {
        BackBufferTest::SetUp();
        bind_span_buffer();
        segment = machine.memory_at(uint32_t{back_buffer_home_segment} << 4);
        std::memset(segment, 0, platform::frame_bytes);
        std::memset(segment + platform::frame_bytes, guard_byte, 65536 - platform::frame_bytes);
        expected.fill(0);
    }

    // Fills count triangles, each x and each y drawn from one of the ranges given for it,
    // chosen at random, and checks the frame and the guard after each.
    void throw_triangles(int count, const Ranges& xs, const Ranges& ys, uint32_t seed) {
        std::mt19937 random(seed);
        auto value_from = [&](const Ranges& ranges) {
            const auto& [low, high] = ranges[std::uniform_int_distribution<size_t>(0, ranges.size() - 1)(random)];
            return static_cast<int16_t>(std::uniform_int_distribution<int>(low, high)(random));
        };
        std::uniform_int_distribution<int> colour(1, 255);
        for (int i = 0; i < count; ++i) {
            std::array<int16_t, 6> v{};
            for (size_t k = 0; k < v.size(); ++k) v[k] = value_from(k % 2 == 0 ? xs : ys);
            depth_order.face_colour = static_cast<uint8_t>(colour(random));
            check_triangle(v);
        }
    }

    void check_triangle(const std::array<int16_t, 6>& v) {
        intro_test::fill_triangle_stepped(GetParam(), v);
        reference::fill_triangle(expected, depth_order.face_colour, v[0], v[1], v[2], v[3], v[4], v[5]);
        ASSERT_EQ(0, std::memcmp(segment, expected.data(), expected.size()))
            << "(" << v[0] << ", " << v[1] << "), (" << v[2] << ", " << v[3] << "), (" << v[4] << ", " << v[5] << ")";
        for (uint32_t offset = platform::frame_bytes; offset < 65536; ++offset)
            ASSERT_EQ(segment[offset], guard_byte) << "offset " << offset << " written";
    }

    uint8_t* segment = nullptr;
    reference::Picture expected{};
};

const Ranges whole_range{{-32768, 32767}};

TEST_P(RasterizerPropertyTest, TrianglesOverTheWhole16BitRange) { throw_triangles(60000, whole_range, whole_range, 1); }

TEST_P(RasterizerPropertyTest, TrianglesAroundTheFrame) {
    throw_triangles(40000, {{-2000, 2300}}, {{-2000, 2200}}, 2);
    throw_triangles(20000, {{-40, 360}}, {{-40, 240}}, 3);
}

// Rows far above and below the frame, with edges too steep for the shortcut to apply.
TEST_P(RasterizerPropertyTest, TallTrianglesCrossingTheFrame) { throw_triangles(1500, {{-400, 720}}, whole_range, 4); }

// Values above 22767 wrap when biased and then compare below every other; mixed with
// values near the frame they make corners sort and spans clip in unexpected ways.
TEST_P(RasterizerPropertyTest, CornersThatWrapWhenBiased) {
    const Ranges near_and_wrapping{{-300, 400}, {22000, 32767}, {-32768, -20000}};
    throw_triangles(30000, near_and_wrapping, near_and_wrapping, 5);
    depth_order.face_colour = 255;
    check_triangle({-118, 21860, 32512, 37, 4, -1});  // the middle corner's column wraps on the way back
}

INSTANTIATE_TEST_SUITE_P(EdgeSteppings, RasterizerPropertyTest, intro_test::edge_steppings, intro_test::stepping_name);

}  // namespace
