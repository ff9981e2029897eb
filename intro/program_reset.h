#pragma once
// Every unit of intro back at its load-time values, as the loader leaves them, in one
// statement: for tests and benchmarks that run the program's parts in-process. A unit
// that gets state of its own is added here; the test ProgramReset.intro names any unit
// with writable state that this list leaves out.

#include "intro/frame_buffers.h"
#include "intro/intro_state.h"
#include "intro/random_source.h"
#include "intro/render/box_field.h"
#include "intro/render/camera.h"
#include "intro/render/depth_order.h"
#include "intro/render/transform.h"
#include "intro/sine_table.h"
#include "intro/sound/music.h"
#include "intro/still_screens.h"

namespace intro {

inline void reset_program() {
    intro_state = {};
    frame_buffers = {};
    sine_table = {};
    random_source = {};
    box_field = {};
    camera = {};
    screen_vertices = {};
    depth_order = {};
    still_screens = {};
    music_state = {};
}

}  // namespace intro
