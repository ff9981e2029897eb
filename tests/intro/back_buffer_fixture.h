#pragma once
// A fresh machine with every unit of intro at its load-time values and BackBuffer bound
// at its segment with the row offsets built, as start-up leaves them before drawing.

#include "intro/frame_buffers.h"
#include "intro/program_reset.h"
#include "tests/support/machine_fixture.h"

namespace intro_test {

class BackBufferTest : public test_support::MachineTest {
protected:
    void SetUp() override {
        intro::reset_program();
        intro::bind_back_buffer();
        intro::build_row_offsets();
    }
    platform::Frame back() { return platform::segment_frame(intro::frame_buffers.back_buffer_segment); }
};

}  // namespace intro_test
