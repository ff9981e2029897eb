// The DOS build's 16-bit scroll against the C++ scroll_box_field, run in a real-mode
// processor on the host: over the real flight's field from its generation to its last
// pass, at the edge of the test of z ≤ 0, and over random fields, both must leave the
// same field.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "intro/intro.h"
#include "intro/intro_state.h"
#include "intro/render/box_field.h"
#include "intro/render/dos/scroll_16.h"
#include "tests/intro/back_buffer_fixture.h"
#include "tests/intro/flight_16_runner.h"

namespace {

using namespace intro;

class Scroll16Test : public intro_test::BackBufferTest {
protected:
    static constexpr uint16_t field_address = 0x2000;

    void SetUp() override {
        BackBufferTest::SetUp();
        intro_state.scroll_enabled = 1;
    }

    // The 16-bit field made box_field's copy.
    void load() { std::memcpy(flight16.at(field_address), box_field.data(), sizeof box_field); }

    // One step of each, the 16-bit one on its own copy, and the two fields compared.
    void step_and_check(const std::string& what) {
        scroll_box_field();
        const std::array<uint32_t, scroll_box_field_16_arguments> arguments{field_address, box_count};
        ASSERT_TRUE(flight16.call(intro_test::Flight16::Entry::scroll_box_field, arguments))
            << what << ": " << flight16.failure;
        const auto* field = reinterpret_cast<const WorldVertex*>(flight16.at(field_address));
        for (uint16_t i = 0; i < field_vertex_count; ++i)
            ASSERT_EQ(field[i], box_field[i]) << what << ", corner " << i << ": 16-bit z " << field[i].z << ", C++ z "
                                              << box_field[i].z;
    }

    intro_test::Flight16 flight16{PC_FLIGHT_16};
};

// The pre-roll and every pass, each box sent back many times over.
TEST_F(Scroll16Test, TheFlightsFieldMovesAlike) {
    build_flight_tables();
    load();
    for (int step = 1; step <= pre_roll_steps + flight_passes && !HasFatalFailure(); ++step)
        step_and_check("step " + std::to_string(step));
}

// Boxes with one corner (each corner in turn) at z = 1000 + d: only those that reach
// z ≤ 0 (d ≤ 0) are sent back, the others' corners left 1000 nearer.
TEST_F(Scroll16Test, ABoxGoesBackWhenAnyCornerReachesZero) {
    for (const int32_t d : {-70000, -1, 0, 1, 70000}) {
        for (uint16_t b = 0; b < box_count; ++b)
            for (uint16_t c = 0; c < box_corners; ++c)
                box_field[b * box_corners + c] = {b, c, c == b % box_corners ? scroll_step + d : 50000};
        load();
        step_and_check("d = " + std::to_string(d));
        if (HasFatalFailure()) return;
    }
}

TEST_F(Scroll16Test, RandomFieldsMoveAlike) {
    std::mt19937 random(28);
    // Depths of the flight's size and far beyond, none that wraps in 32 bits.
    std::uniform_int_distribution<int32_t> near(-3000, 64000);
    std::uniform_int_distribution<int32_t> far(-2000000000, 2000000000);
    for (int trial = 0; trial < 20 && !HasFatalFailure(); ++trial) {
        for (WorldVertex& v : box_field)
            v = {static_cast<int32_t>(random()), static_cast<int32_t>(random()), trial % 2 ? far(random) : near(random)};
        load();
        step_and_check("trial " + std::to_string(trial));
    }
}

}  // namespace
