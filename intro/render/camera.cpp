#include "intro/render/camera.h"

#include "intro/intro_state.h"
#include "intro/sine_table.h"

namespace intro {

namespace {

constexpr int32_t camera_height = 15000;

int32_t phase_sine(int phase) { return sine_of(camera.phases[phase]); }

// Half the sine, rounded towards minus infinity, shifted left by roll_shift and cut to
// a multiple of 4 within one turn, so small negative sines roll a step below a full turn.
uint16_t roll_from_sine(int32_t sine, uint8_t shift) {
    const int32_t shifted = (sine >> 1) << shift;
    return static_cast<uint16_t>(static_cast<uint16_t>(shifted) & 0xFFFC & angle_mask);
}

}  // namespace

void update_camera() {
    ++camera.call_count;
    if (camera.call_count == sway_start_call) camera.sway_enabled = 1;
    if (camera.call_count == scroll_start_call) intro_state.scroll_enabled = 1;
    if (camera.sway_enabled == 1)
        for (int p = 0; p < camera_phase_count; ++p)
            camera.phases[p] = static_cast<uint16_t>((camera.phases[p] + camera_phase_steps[p]) & angle_mask);
    camera.x_offset = (phase_sine(3) + phase_sine(4) + phase_sine(5)) * 64;
    camera.y_offset = (phase_sine(0) + phase_sine(1) + phase_sine(2)) * 16 - camera_height;
    camera.roll = roll_from_sine(phase_sine(6), camera.roll_shift);
    // The roll just formed used the old shift.
    if (camera.phases[6] == camera_phase_steps[6]) {
        ++camera.roll_shift;
        if (camera.roll_shift > 3) camera.roll_shift = 1;
    }
}

}  // namespace intro
