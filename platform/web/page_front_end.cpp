#include "platform/web/page_front_end.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/machine/opl_chip.h"
#include "platform/web/page_keys.h"

namespace platform::web {
namespace {

// How far the machine may run ahead of the page's clock: the sound queued ahead of its
// playback, and the pictures waiting for their moment. More than the window's, since the
// page runs the machine only once an animation frame and its main thread has other work.
constexpr double machine_lead_seconds = 0.1;
// While the machine runs at full speed to a linked moment it gives the page its main
// thread back this often, so that the page stays responsive however far the moment is.
constexpr double fast_forward_slice_ms = 30;

// The page's side (web/page.js), reached through the Module object it creates the
// machine with.

// Waits for the page's next animation frame while it plays (not at all while paused or
// hidden, unless a step lets the machine on) and gives its clock then, in virtual seconds.
// clang-format off
EM_ASYNC_JS(double, page_next_frame, (), { return await Module.page.nextFrame(); });
// Lets the page's other work run, then goes on (never, for a run the page has dropped).
EM_ASYNC_JS(void, page_yield, (), { await Module.page.yield(); });
// Never returns: the run's stack stays unwound until the page drops the machine.
EM_ASYNC_JS(void, page_hold_forever, (), { await new Promise(() => {}); });
// refresh: the refresh shown, or at the end the last one, with at_end.
EM_JS(void, page_show, (int refresh, bool at_end, const uint32_t* rgba), {
    Module.page.show(refresh, at_end, HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
});
EM_JS(void, page_sound, (const int16_t* samples, int count, bool audible), {
    Module.page.sound(HEAP16.subarray(samples >> 1, (samples >> 1) + count), audible);
});
// Paused with the page's clock at seconds, or playing on.
EM_JS(void, page_set_paused, (bool paused, double seconds), { Module.page.setPaused(paused, seconds); });
// A step: the clock moves on to seconds, the sound queued loses its first samples.
EM_JS(void, page_step_to, (double seconds, int dropped_samples), { Module.page.stepTo(seconds, dropped_samples); });
EM_JS(void, page_save_picture, (), { Module.page.savePicture(); });
EM_JS(void, page_toggle_fullscreen, (), { Module.page.toggleFullscreen(); });
EM_JS(void, page_ended, (int exit_status), { Module.page.ended(exit_status); });
// clang-format on

constexpr const char* key_target = "#screen";
PageFrontEnd* run_front_end = nullptr;  // the run's, while the page takes its keys and buttons

EM_BOOL on_key_event(int event_type, const EmscriptenKeyboardEvent* event, void* front_end) {
    return static_cast<PageFrontEnd*>(front_end)->key(*event, event_type == EMSCRIPTEN_EVENT_KEYDOWN);
}

}  // namespace

PageFrontEnd::PageFrontEnd(pc::Machine& machine, const char* program_name, int64_t pause_at)
    : machine_(machine), core_(machine, program_name), pause_at_(pause_at), slice_start_ms_(emscripten_get_now()) {
    emscripten_set_keydown_callback(key_target, this, true, on_key_event);
    emscripten_set_keyup_callback(key_target, this, true, on_key_event);
    run_front_end = this;
}

PageFrontEnd::~PageFrontEnd() { stop_page_events(); }

// ---- the machine's reports ---------------------------------------------------------

// The keys that come in while the page waits go to the machine's keyboard, which sends
// them on one code a refresh; while the machine runs to a linked moment the keyboard
// keeps them until the moment is reached.
void PageFrontEnd::on_refresh(const pc::RefreshView& view) {
    machine_.inhibit_keyboard(fast_forward(view.n));
    if (fast_forward(view.n)) {
        if (emscripten_get_now() - slice_start_ms_ < fast_forward_slice_ms) return;
        page_yield();
        slice_start_ms_ = emscripten_get_now();
        return;
    }
    const double seconds = pc::to_seconds(view.t);
    core_.held().hold_refresh(view);
    show_step();
    if (view.n == pause_at_) {
        clock_seconds_ = seconds;  // the page's clock takes over from here
        present_due_picture();
        core_.set_paused(true);
        page_set_paused(true, clock_seconds_);
    }
    keep_pace(seconds - machine_lead_seconds);
}

void PageFrontEnd::on_audio(const int16_t* samples, size_t count) {
    page_sound(samples, static_cast<int>(count), !fast_forward(machine_.retraces_started()));
}

// The last picture, and the rest of the time until it so that the sound queued ahead
// plays out; then the run holds still until the page drops it. A run paused at its end
// keeps the picture it is paused at until it plays on or steps to the end's.
void PageFrontEnd::on_exit(const pc::ExitView& view) {
    const double seconds = pc::to_seconds(view.t);
    core_.held().hold_end(machine_.retraces_started(), view);
    show_step();
    if (fast_forward(machine_.retraces_started())) clock_seconds_ = seconds;
    keep_pace(seconds);
    while (core_.paused() && !core_.shown().at_end) next_frame();
    present_due_picture();
    core_.end();
    page_ended(view.exit_status);
    page_hold_forever();
}

// ---- the page's keys and buttons ---------------------------------------------------

// The watcher's keys are the page's alone; the other function keys keep their meaning
// to the browser (F5) as well.
bool PageFrontEnd::key(const EmscriptenKeyboardEvent& event, bool pressed) {
    const pc::front_end::HostKey key{page_key(event.code), std::strcmp(event.code, "Pause") == 0, event.altKey != 0,
                                     event.repeat != 0};
    const bool watchers = pc::front_end::watcher_key(key).has_value();
    if (const auto watcher = core_.take_key(key, pressed)) act_on(*watcher);
    return watchers || (key.pc_key && event.code[0] != 'F');
}

void PageFrontEnd::act_on(pc::front_end::WatcherKey key) {
    switch (key) {
        case pc::front_end::WatcherKey::pause: pause_or_play(); break;
        case pc::front_end::WatcherKey::step: step(); break;
        case pc::front_end::WatcherKey::save_picture: page_save_picture(); break;
        case pc::front_end::WatcherKey::fullscreen: page_toggle_fullscreen(); break;
    }
}

void PageFrontEnd::pause_or_play() {
    core_.set_paused(!core_.paused());
    page_set_paused(core_.paused(), clock_seconds_);
}

// One refresh on while paused: the clock moves to the next picture's moment, whose sound
// is not played, and the picture is shown as soon as the machine holds it.
void PageFrontEnd::step() {
    const auto target = core_.step_target();
    if (!core_.paused() || step_pending_ || !target || fast_forward(machine_.retraces_started())) return;
    const double seconds = std::max(clock_seconds_, pc::to_seconds(*target));
    const auto dropped =
        static_cast<int>(std::lround((seconds - clock_seconds_) * static_cast<double>(pc::opl_sample_rate_hz)));
    clock_seconds_ = seconds;
    step_pending_ = true;
    show_step();
    page_step_to(clock_seconds_, dropped);
}

// ---- the clock ---------------------------------------------------------------------

// Yields to the page frame by frame, presenting each held picture as it falls due, until
// the page's clock reaches until_seconds.
void PageFrontEnd::keep_pace(double until_seconds) {
    while (clock_seconds_ < until_seconds) next_frame();
}

// Waits for the page's next frame (while paused, until it plays on or steps) and
// presents what is due by then.
void PageFrontEnd::next_frame() {
    clock_seconds_ = page_next_frame();
    present_due_picture();
}

// Shows the newest held picture that is due; those before it were never on screen.
// While paused only a step shows one.
void PageFrontEnd::present_due_picture() {
    if (core_.paused()) return;
    size_t due = 0;
    while (due < core_.held().size() && pc::to_seconds(core_.held()[due].t) <= clock_seconds_) ++due;
    if (due == 0) return;
    core_.show_newest_of(due);
    show(core_.shown());
}

// A step's picture, the next held, once there is one.
void PageFrontEnd::show_step() {
    if (!step_pending_ || core_.held().size() == 0) return;
    step_pending_ = false;
    core_.show_newest_of(1);
    show(core_.shown());
}

// Red, green, blue and an opaque alpha in this order in memory, as the canvas takes it.
void PageFrontEnd::show(const pc::front_end::Picture& picture) {
    const auto colours = pc::front_end::picture_colours(picture, [](uint8_t red, uint8_t green, uint8_t blue) {
        return 0xFF000000u | uint32_t{blue} << 16 | uint32_t{green} << 8 | red;
    });
    for (size_t i = 0; i < frame_bytes; ++i) colours_[i] = colours[picture.pixels[i]];
    page_show(static_cast<int>(picture.n), picture.at_end, colours_.data());
}

void stop_page_events() {
    emscripten_set_keydown_callback(key_target, nullptr, true, nullptr);
    emscripten_set_keyup_callback(key_target, nullptr, true, nullptr);
    run_front_end = nullptr;
}

void pause_or_play() {
    if (run_front_end) run_front_end->pause_or_play();
}

void step() {
    if (run_front_end) run_front_end->step();
}

}  // namespace platform::web
