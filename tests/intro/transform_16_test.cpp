// The DOS build's 16-bit transform against the C++ transform_vertices, run in a
// real-mode processor on the host: over the real flight's fields and cameras, over
// random ones, and at the edges of its arithmetic (products and sums that wrap, the
// shift and the divisions of negative values, the divisor 0 and ±1), both must write the
// same records and leave the spare words alone. The 16-bit code works out each box's
// depths and (x, y) pairs once, so every field here is one of cuboids laid out as
// BoxModel's, as the flight's field stays on every pass.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "intro/intro.h"
#include "intro/intro_state.h"
#include "intro/render/box_field.h"
#include "intro/render/camera.h"
#include "intro/render/transform.h"
#include "intro/sine_table.h"
#include "tests/intro/back_buffer_fixture.h"
#include "tests/intro/flight_16_runner.h"

namespace {

using namespace intro;

// The corners of each axis's first value, the others taking the second (BoxModel).
constexpr std::array<bool, box_corners> first_x{true, false, false, true, true, false, false, true};
constexpr std::array<bool, box_corners> first_y{true, true, true, true, false, false, false, false};
constexpr std::array<bool, box_corners> first_z{true, true, false, false, true, true, false, false};

// Box b of box_field laid out from two values of each axis.
void set_box(uint16_t b, std::array<int32_t, 2> x, std::array<int32_t, 2> y, std::array<int32_t, 2> z) {
    for (uint16_t c = 0; c < box_corners; ++c)
        box_field[b * box_corners + c] = {x[first_x[c] ? 0 : 1], y[first_y[c] ? 0 : 1], z[first_z[c] ? 0 : 1]};
}

// Whether every box of box_field is such a cuboid.
bool field_is_of_cuboids() {
    for (uint16_t b = 0; b < box_count; ++b) {
        const WorldVertex* corners = &box_field[b * box_corners];
        const WorldVertex& first = corners[0];
        const WorldVertex& second = corners[6];
        for (uint16_t c = 0; c < box_corners; ++c) {
            const WorldVertex want{first_x[c] ? first.x : second.x, first_y[c] ? first.y : second.y,
                                   first_z[c] ? first.z : second.z};
            if (corners[c] != want) return false;
        }
    }
    return true;
}

class Transform16Test : public intro_test::BackBufferTest {
protected:
    static constexpr uint16_t field_address = 0x2000;
    static constexpr uint16_t screen_address = 0x4000;

    void SetUp() override {
        BackBufferTest::SetUp();
        build_sine_table(sine_table.data(), sine_period);
        build_sine_table(sine_table.data() + sine_period, sine_period);
    }

    // Both transforms of box_field through camera, onto the same records: spare words
    // that differ from record to record, and the last pass's records where there was one.
    void check(const std::string& what) {
        for (uint16_t i = 0; i < field_vertex_count; ++i) screen_vertices[i].spare = static_cast<uint16_t>(i * 7919);
        std::memcpy(flight16.at(screen_address), screen_vertices.data(), sizeof screen_vertices);
        transform_vertices();
        ASSERT_TRUE(flight16.transform_vertices(field_address, screen_address)) << what << ": " << flight16.failure;
        const auto* records = reinterpret_cast<const ScreenVertex*>(flight16.at(screen_address));
        for (uint16_t i = 0; i < field_vertex_count; ++i) {
            const ScreenVertex& want = screen_vertices[i];
            const ScreenVertex& got = records[i];
            ASSERT_TRUE(got.sx == want.sx && got.sy == want.sy && got.depth == want.depth && got.spare == want.spare)
                << what << ", corner " << i << " (" << box_field[i].x << ", " << box_field[i].y << ", "
                << box_field[i].z << "): 16-bit " << got.sx << ", " << got.sy << ", " << got.depth << ", " << got.spare
                << "; C++ " << want.sx << ", " << want.sy << ", " << want.depth << ", " << want.spare;
        }
    }

    intro_test::Flight16 flight16{PC_FLIGHT_16};
};

// The field is one of cuboids from its generation on, through the pre-roll and every
// pass's scroll with its wraps, as the 16-bit transform takes it.
TEST_F(Transform16Test, TheFlightsFieldsAndCamerasGiveTheSameRecords) {
    build_flight_tables();
    pre_roll();
    ASSERT_TRUE(field_is_of_cuboids()) << "after the pre-roll";
    for (int pass = 1; pass <= flight_passes && !HasFatalFailure(); ++pass) {
        update_camera();
        if (pass % 25 == 0) check("pass " + std::to_string(pass));
        scroll_box_field();
        ASSERT_TRUE(field_is_of_cuboids()) << "after pass " << pass;
    }
    EXPECT_EQ(intro_state.scroll_enabled, 1) << "the flight's scroll never started";
}

// Corners and cameras at the edges of the 32-bit arithmetic. Each corner is repeated
// through the field, at each of a few rolls: each box takes it and its neighbours one
// unit off as its two values of each axis, the edge value on either face or both.
TEST_F(Transform16Test, TheArithmeticsEdgesGiveTheSameRecords) {
    struct Edge {
        const char* what;
        int32_t x_offset, y_offset, depth_offset;
        WorldVertex corner;
    };
    constexpr int32_t most = 2147483647, least = -2147483647 - 1;
    // A box's two values of an axis: the edge value and its neighbours, in turn.
    const auto nudged = [](int32_t value, int choice) {
        constexpr std::array<std::array<int32_t, 2>, 6> nudges{{{0, 0}, {0, 1}, {1, 0}, {0, -1}, {-1, 0}, {1, -1}}};
        const auto& n = nudges[static_cast<size_t>(choice % 6)];
        const auto plus = [value](int32_t d) {
            return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(d));
        };
        return std::array<int32_t, 2>{plus(n[0]), plus(n[1])};
    };
    const Edge edges[] = {
        {"the flight's camera at rest", 0, -15000, 1000, {-29632, 0, 837}},
        {"a shift of a negative product", 1000, -15000, 1000, {6000, 2000, 4000}},
        {"the divisor 0, X negative", 0, -15000, 1000, {-5000, 0, -700}},
        {"the divisor 0, X positive", 0, -15000, 1000, {5000, 0, -700}},
        {"the divisor 0, X zero", 0, 0, 1000, {0, 0, -700}},
        {"the divisor −1", 0, -15000, 1000, {-123456, 98765, -699}},
        {"the divisor 1", 0, -15000, 1000, {123456, -98765, -701}},
        {"a quotient of −1160", 0, -15000, 1000, {23200, 15000, 1300}},
        {"products that wrap", 0, 0, 1000, {most, most, 5000}},
        {"sums that wrap", most, most, most, {least, least, least}},
        {"the least values", least, least, least, {least, least, least}},
        {"100 X near the top of 32 bits", 0, 0, 0, {16777215, 0, 100000}},
        {"100 X near the bottom of 32 bits", 0, 0, 0, {-16777216, 0, 100000}},
        {"a depth beyond 16 bits", 0, -15000, 1000, {0, 15000, 64656}},
    };
    for (const int roll : {0, 256, 1024, 2048, 3076, 4092}) {
        for (const Edge& e : edges) {
            camera.x_offset = e.x_offset;
            camera.y_offset = e.y_offset;
            camera.depth_offset = e.depth_offset;
            camera.roll = static_cast<uint16_t>(roll);
            for (uint16_t b = 0; b < box_count; ++b)
                set_box(b, nudged(e.corner.x, b / 6), nudged(e.corner.y, b / 12), nudged(e.corner.z, b));
            check(std::string(e.what) + " at roll " + std::to_string(roll));
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(Transform16Test, RandomFieldsAndCamerasGiveTheSameRecords) {
    std::mt19937 random(28);
    // Values of the flight's size, and any 32-bit values.
    std::uniform_int_distribution<int32_t> near(-70000, 70000);
    std::uniform_int_distribution<int32_t> any(-2147483647 - 1, 2147483647);
    for (int trial = 0; trial < 40 && !HasFatalFailure(); ++trial) {
        auto draw = [&] { return trial % 2 == 0 ? near(random) : any(random); };
        for (uint16_t b = 0; b < box_count; ++b) {
            std::array<int32_t, 6> v{};
            for (int32_t& value : v) value = draw();
            set_box(b, {v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
        }
        camera.x_offset = draw();
        camera.y_offset = draw();
        camera.depth_offset = trial % 4 < 2 ? 1000 : draw();
        camera.roll = static_cast<uint16_t>(random() & 0xFFFC);
        check("trial " + std::to_string(trial));
    }
}

}  // namespace
