// scroll_box_field on DOS: the 16-bit scroll (scroll.S), while the flight scrolls.

#include "intro/intro_state.h"
#include "intro/render/box_field.h"
#include "intro/render/dos/scroll_16.h"

namespace intro {

void scroll_box_field() {
    if (intro_state.scroll_enabled != 1) return;
    scroll_box_field_16(box_field.data(), box_count);
}

}  // namespace intro
