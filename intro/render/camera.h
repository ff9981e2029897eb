#pragma once
// The camera's sway and roll, and the two fixed points of the flight's schedule: the
// camera starts to move at the 10th call of update_camera, the field to scroll at the
// 150th. The camera keeps its place along the path; the field moves past it.

#include <array>
#include <cstdint>

namespace intro {

inline constexpr uint16_t camera_phase_count = 7;
// Steps per call of the phases: 0 to 2 drive y_offset, 3 to 5 x_offset, 6 the roll.
inline constexpr std::array<uint16_t, camera_phase_count> camera_phase_steps{4, 32, 64, 64, 12, 16, 48};
inline constexpr uint16_t sway_start_call = 10;
inline constexpr uint16_t scroll_start_call = 150;

struct Camera {
    int32_t x_offset = 0;         // subtracted from every corner's x by transform_vertices
    int32_t y_offset = 0;         // added to every corner's y; −15000 from the first call on
    uint16_t roll = 0;            // an angle: the roll of the picture
    int32_t depth_offset = 1000;  // added to every corner's z; never changes
    std::array<uint16_t, camera_phase_count> phases{};
    uint8_t roll_shift = 1;  // left shift of the roll sine: 1, 2, 3, 1, ...
    uint16_t call_count = 0;
    uint16_t sway_enabled = 0;  // the phases advance only while it is 1
};
inline Camera camera;

void update_camera();

}  // namespace intro
