// The DOS build's 16-bit transform against the C++ transform_vertices, run in a
// real-mode processor on the host: over the real flight's fields and cameras, over
// random ones, and at the edges of its arithmetic (products and sums that wrap, the
// shift and the divisions of negative values, the divisor 0 and ±1), both must write the
// same records and leave the spare words alone.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "intro/intro.h"
#include "intro/render/camera.h"
#include "intro/render/transform.h"
#include "intro/sine_table.h"
#include "tests/intro/back_buffer_fixture.h"
#include "tests/intro/flight_16_runner.h"

namespace {

using namespace intro;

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

TEST_F(Transform16Test, TheFlightsFieldsAndCamerasGiveTheSameRecords) {
    build_flight_tables();
    pre_roll();
    for (int pass = 1; pass <= flight_passes && !HasFatalFailure(); ++pass) {
        update_camera();
        if (pass % 25 == 0) check("pass " + std::to_string(pass));
        scroll_box_field();
    }
}

// Corners and cameras at the edges of the 32-bit arithmetic. Each corner is repeated
// through the field, at each of a few rolls.
TEST_F(Transform16Test, TheArithmeticsEdgesGiveTheSameRecords) {
    struct Edge {
        const char* what;
        int32_t x_offset, y_offset, depth_offset;
        WorldVertex corner;
    };
    constexpr int32_t most = 2147483647, least = -2147483647 - 1;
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
            // The corner itself, and beside it the same corner one unit off in each axis.
            for (uint16_t i = 0; i < field_vertex_count; ++i) {
                WorldVertex v = e.corner;
                const int32_t nudge = i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : -1;
                if (i % 4 == 1) v.x = static_cast<int32_t>(static_cast<uint32_t>(v.x) + static_cast<uint32_t>(nudge));
                if (i % 4 == 2) v.y = static_cast<int32_t>(static_cast<uint32_t>(v.y) + static_cast<uint32_t>(nudge));
                if (i % 4 == 3) v.z = static_cast<int32_t>(static_cast<uint32_t>(v.z) + static_cast<uint32_t>(nudge));
                box_field[i] = v;
            }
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
        for (WorldVertex& v : box_field) v = {draw(), draw(), draw()};
        camera.x_offset = draw();
        camera.y_offset = draw();
        camera.depth_offset = trial % 4 < 2 ? 1000 : draw();
        camera.roll = static_cast<uint16_t>(random() & 0xFFFC);
        check("trial " + std::to_string(trial));
    }
}

}  // namespace
