// The DOS build's 16-bit sway and roll (intro/render/dos/camera.S) against the C++
// update_camera, run in a real-mode processor on the host: over the flight's calls and
// on to the slowest phase's wrap, and from every angle with the sway on and off and each
// roll shift (each phase's wrap past a turn, the sines' sign changes, the small negative
// sines that roll a step below a turn, the shift's step and its return to 1), every field
// of the camera must be the C++'s after each call.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>

#include "intro/program_reset.h"
#include "intro/render/camera.h"
#include "intro/sine_table.h"
#include "tests/intro/flight_16_runner.h"

namespace {

using namespace intro;
using tools::real_mode::Register;

// Every field, so that a mismatch prints them all.
auto fields(const Camera& c) {
    return std::tuple(c.x_offset, c.y_offset, c.roll, c.depth_offset, c.phases, c.roll_shift, c.call_count,
                      c.sway_enabled);
}

class Camera16Test : public ::testing::Test {
protected:
    static constexpr uint16_t camera_address = 0x2000;
    static constexpr uint16_t steps_address = 0x2040;
    static constexpr uint16_t sine_address = 0x3000;

    void SetUp() override {
        reset_program();
        build_sine_table(sine_table.data(), sine_period);
        build_sine_table(sine_table.data() + sine_period, sine_period);
        std::memcpy(flight16.at(sine_address), sine_table.data(), sizeof sine_table);
        std::memcpy(flight16.at(steps_address), camera_phase_steps.data(), sizeof camera_phase_steps);
    }

    // One call of each from the camera as it stands. The schedule's part of the call (the
    // count and the sway's switch) stays C++ on DOS, so the 16-bit code starts from the
    // C++'s outcome of it.
    void call_and_check(const std::string& what) {
        Camera before = camera;
        update_camera();
        before.call_count = camera.call_count;
        before.sway_enabled = camera.sway_enabled;
        std::memcpy(flight16.at(camera_address), &before, sizeof before);
        ASSERT_TRUE(flight16.call_with_registers(
            intro_test::Flight16::Entry::update_camera,
            {{Register::ebx, camera_address}, {Register::esi, steps_address}, {Register::edi, sine_address}},
            {Register::eax, Register::ebx, Register::ecx, Register::edx}))
            << what << ": " << flight16.failure;
        Camera after;
        std::memcpy(&after, flight16.at(camera_address), sizeof after);
        ASSERT_EQ(fields(after), fields(camera)) << what;
    }

    intro_test::Flight16 flight16{PC_FLIGHT_16};
};

// The flight's 1000 calls, and on until phase 0, the slowest, has wrapped past a turn.
TEST_F(Camera16Test, TheFlightsCallsAlike) {
    constexpr int phase_0_wraps = sway_start_call + 4096 / camera_phase_steps[0];
    for (int call = 1; call <= phase_0_wraps && !HasFatalFailure(); ++call)
        call_and_check("call " + std::to_string(call));
}

// Every phase at one angle, each angle in turn: the steps carry each phase past a turn
// from the top angles; the roll's shift steps where phase 6 ends at its step.
TEST_F(Camera16Test, EveryAngleAlike) {
    for (uint16_t sway = 0; sway <= 1; ++sway)
        for (uint8_t shift = 1; shift <= 3; ++shift)
            for (uint16_t angle = 0; angle <= angle_mask; ++angle) {
                camera = {};
                camera.phases.fill(angle);
                camera.roll_shift = shift;
                camera.sway_enabled = sway;
                camera.call_count = scroll_start_call;  // past both points of the schedule
                call_and_check("sway " + std::to_string(sway) + ", shift " + std::to_string(shift) + ", angle " +
                               std::to_string(angle));
                if (HasFatalFailure()) return;
            }
}

}  // namespace
