// update_camera on DOS: the schedule's part in C++, the sway and roll in 16-bit code
// (camera.S), for its size.

#include <cstddef>

#include "intro/intro_state.h"
#include "intro/render/camera.h"
#include "intro/sine_table.h"

// The layout that camera.S takes as its own.
static_assert(offsetof(intro::Camera, x_offset) == 0 && offsetof(intro::Camera, y_offset) == 4 &&
              offsetof(intro::Camera, roll) == 8 && offsetof(intro::Camera, phases) == 16 &&
              offsetof(intro::Camera, roll_shift) == 30 && offsetof(intro::Camera, sway_enabled) == 34);
static_assert(intro::camera_phase_count == 7 && intro::angle_mask == 0xFFF);

namespace intro {

void update_camera() {
    ++camera.call_count;
    if (camera.call_count == sway_start_call) camera.sway_enabled = 1;
    if (camera.call_count == scroll_start_call) intro_state.scroll_enabled = 1;
    Camera* state = &camera;
    asm volatile("callw update_camera_16"
                 : "+b"(state)
                 : "S"(camera_phase_steps.data()), "D"(sine_table.data())
                 : "eax", "ecx", "edx", "memory", "cc");
}

}  // namespace intro
