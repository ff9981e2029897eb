#pragma once
// A fresh machine and fresh trails state for one test, with helpers to read frames.

#include <cstdint>

#include "tests/support/machine_fixture.h"
#include "trails/program_reset.h"
#include "trails/trails.h"

namespace trails_test {

constexpr uint16_t offset_of(int column, int row) {
    return static_cast<uint16_t>(row * platform::frame_width + column);
}

class TrailsTest : public test_support::MachineTest {
protected:
    void SetUp() override { trails::reset_program(); }
    uint8_t screen_pixel(int column, int row) const { return machine.screen().video[offset_of(column, row)]; }
    static uint8_t trail_pixel(int column, int row) {
        return trails::trails_state.trail_buffer.read_byte(offset_of(column, row));
    }
    static uint8_t back_pixel(int column, int row) {
        return trails::trails_state.back_buffer.read_byte(offset_of(column, row));
    }
};

}  // namespace trails_test
