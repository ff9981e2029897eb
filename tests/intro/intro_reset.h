#pragma once
// Every unit of intro back at its load-time values, for a test that runs the whole
// program in-process.

#include "intro/frame_buffers.h"
#include "intro/intro.h"
#include "intro/random_source.h"
#include "intro/render/box_field.h"
#include "intro/render/camera.h"
#include "intro/render/depth_order.h"
#include "intro/render/transform.h"
#include "intro/sine_table.h"
#include "intro/sound/music.h"
#include "intro/still_screens.h"

namespace intro_test {

inline void reset_intro() {
    intro::intro_state = {};
    intro::frame_buffers = {};
    intro::sine_table = {};
    intro::random_source = {};
    intro::box_field = {};
    intro::camera = {};
    intro::screen_vertices = {};
    intro::depth_order = {};
    intro::still_screens = {};
    intro::music_state = {};
}

}  // namespace intro_test
