// scroll_box_field, apart from the field's generation: the DOS build scrolls in 16-bit
// code of its own (render/dos/scroll.S).

#include "intro/intro_state.h"
#include "intro/render/box_field.h"

namespace intro {

// A box is wrapped at most once per call, when any of its corners has reached z ≤ 0; in
// practice that is its near face.
void scroll_box_field() {
    if (intro_state.scroll_enabled != 1) return;
    for (uint16_t b = 0; b < box_count; ++b) {
        WorldVertex* corners = &box_field[b * box_corners];
        bool reached_viewer = false;
        for (int c = 0; c < box_corners; ++c) {
            corners[c].z -= scroll_step;
            reached_viewer |= corners[c].z <= 0;
        }
        if (!reached_viewer) continue;
        for (int c = 0; c < box_corners; ++c) corners[c].z += wrap_distance;
    }
}

}  // namespace intro
