/*
 * Runs the intro from start to finish: tables, sound and title screen, then the flight loop, then
 * a fade, a closing screen and the return to text mode. The flight's stages pass data through
 * shared globals, so their order matters: the camera feeds the transform, whose vertices the box
 * drawing sorts and fills.
 */
#include "intro/intro.h"

#include "intro/frame_buffers.h"
#include "intro/random_source.h"
#include "intro/render/box_field.h"
#include "intro/render/camera.h"
#include "intro/render/depth_order.h"
#include "intro/render/transform.h"
#include "intro/sine_table.h"
#include "intro/sound/fm_driver.h"
#include "intro/sound/music.h"
#include "intro/still_screens.h"
#include "platform/platform.h"

namespace intro {

void build_flight_tables() {
    bind_back_buffer();
    build_row_offsets();
    build_sine_table(sine_table.data(), sine_period);
    // Entry sine_period + k repeats entry k, so an index running past one period still reads the
    // right sine.
    build_sine_table(sine_table.data() + sine_period, sine_period);
    generate_box_field();
}

void pre_roll() {
    intro_state.scroll_enabled = 1;
    // Brings every box 20 × 1000 = 20000 nearer, less 60768 for one sent back on the way.
    for (int step = 0; step < pre_roll_steps; ++step) scroll_box_field();
    // Scrolling then rests until the 150th update_camera call sets this again.
    intro_state.scroll_enabled = 0;
}

void draw_flight_pass() {
    // Must precede the clear, which would wipe the previous pass's picture before it was shown.
    present_frame();
    clear_back_buffer();
    update_camera();
    transform_vertices();
    draw_box_field();
    scroll_box_field();
}

namespace {

void start_up() {
    build_flight_tables();
    fm_reset();
    fm_load_patch(0, patch_a);
    fm_load_patch(1, patch_b);
    fm_load_patch(2, patch_b);
    fm_load_patch(3, patch_b);
    platform::set_video_mode(platform::video_mode::graphics_320x200);
    install_music_timer();
    show_title_screen();
    intro_state.music_stage = 1;
    pre_roll();
}

// The flight: at most 1000 passes, each showing the previous pass's picture; Esc, seen
// after a pass's drawing, ends it early.
void fly() {
    for (;;) {
        platform::pacing_point();  // the host's pacing point: one pass per display refresh
        platform::flush_keyboard();
        draw_flight_pass();
        if (platform::in_port(platform::port::keyboard_data) == escape_make_code) return;
        if (++intro_state.frame_count == flight_passes) return;
    }
}

void shut_down() {
    fade_to_white();
    show_closing_screen();
    remove_music_timer();
    fm_reset();
    platform::set_video_mode(platform::video_mode::text_80x25);
    platform::terminate(0);
}

}  // namespace

void intro_main() {
    start_up();
    fly();
    shut_down();
}

}  // namespace intro
