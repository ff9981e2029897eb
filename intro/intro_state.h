#pragma once
// The three variables that carry intro's schedule between its parts: the main routine
// writes them, the camera, the box field's scroll and the music's ticks read them.

#include <cstdint>

namespace intro {

struct IntroState {
    uint16_t frame_count = 0;     // passes that ended without Esc
    uint8_t music_stage = 0;      // 1 from the end of the title screen on; read by every tick
    uint16_t scroll_enabled = 0;  // scroll_box_field moves the boxes only while it is 1
};
inline IntroState intro_state;

}  // namespace intro
