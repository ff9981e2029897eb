#include "platform/web/page_front_end.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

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
// hidden) and gives its clock then, in virtual seconds.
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
EM_JS(void, page_pause, (double seconds), { Module.page.pauseAt(seconds); });
EM_JS(void, page_ended, (int exit_status), { Module.page.ended(exit_status); });
// clang-format on

constexpr const char* key_target = "#screen";

EM_BOOL on_key_event(int event_type, const EmscriptenKeyboardEvent* event, void* front_end) {
    const bool pressed = event_type == EMSCRIPTEN_EVENT_KEYDOWN;
    const bool taken = static_cast<PageFrontEnd*>(front_end)->key(event->code, pressed);
    // The function keys keep their meaning to the browser (F5, F11, F12) as well.
    return taken && event->code[0] != 'F';
}

}  // namespace

PageFrontEnd::PageFrontEnd(pc::Machine& machine, int64_t pause_at)
    : machine_(machine), pause_at_(pause_at), slice_start_ms_(emscripten_get_now()) {
    emscripten_set_keydown_callback(key_target, this, true, on_key_event);
    emscripten_set_keyup_callback(key_target, this, true, on_key_event);
}

PageFrontEnd::~PageFrontEnd() { stop_key_events(); }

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
    held_.hold_refresh(view);
    if (view.n == pause_at_) {
        clock_seconds_ = seconds;  // the page's clock takes over from here
        present_due_picture();
        page_pause(clock_seconds_);
        paused_here_ = true;
    }
    keep_pace(seconds - machine_lead_seconds);
}

void PageFrontEnd::on_audio(const int16_t* samples, size_t count) {
    page_sound(samples, static_cast<int>(count), !fast_forward(machine_.retraces_started()));
}

// The last picture, and the rest of the time until it so that the sound queued ahead
// plays out; then the run holds still until the page drops it. A run that ends at the
// very moment it was paused at keeps the paused refresh's picture until it plays on.
void PageFrontEnd::on_exit(const pc::ExitView& view) {
    const double seconds = pc::to_seconds(view.t);
    held_.hold_end(machine_.retraces_started(), view);
    if (fast_forward(machine_.retraces_started())) clock_seconds_ = seconds;
    keep_pace(seconds);
    if (paused_here_) next_frame();
    present_due_picture();
    page_ended(view.exit_status);
    page_hold_forever();
}

bool PageFrontEnd::key(const char* dom_code, bool pressed) {
    const auto code = page_key(dom_code);
    if (!code) return false;
    machine_.key_event(*code, pressed);
    return true;
}

// ---- the clock ---------------------------------------------------------------------

// Yields to the page frame by frame, presenting each held picture as it falls due, until
// the page's clock reaches until_seconds.
void PageFrontEnd::keep_pace(double until_seconds) {
    while (clock_seconds_ < until_seconds) next_frame();
}

// Waits for the page's next frame (while paused, until it plays on) and presents what is
// due by then.
void PageFrontEnd::next_frame() {
    clock_seconds_ = page_next_frame();
    paused_here_ = false;
    present_due_picture();
}

// Shows the newest held picture that is due; those before it were never on screen.
void PageFrontEnd::present_due_picture() {
    size_t due = 0;
    while (due < held_.size() && pc::to_seconds(held_[due].t) <= clock_seconds_) ++due;
    if (due == 0) return;
    std::unique_ptr<pc::front_end::Picture> picture = held_.take_newest_of(due);
    show(*picture);
    held_.reuse(std::move(picture));
}

// Red, green, blue and an opaque alpha in this order in memory, as the canvas takes it.
void PageFrontEnd::show(const pc::front_end::Picture& picture) {
    const auto colours = pc::front_end::picture_colours(picture, [](uint8_t red, uint8_t green, uint8_t blue) {
        return 0xFF000000u | uint32_t{blue} << 16 | uint32_t{green} << 8 | red;
    });
    for (size_t i = 0; i < frame_bytes; ++i) colours_[i] = colours[picture.pixels[i]];
    page_show(static_cast<int>(picture.n), picture.at_end, colours_.data());
}

void stop_key_events() {
    emscripten_set_keydown_callback(key_target, nullptr, true, nullptr);
    emscripten_set_keyup_callback(key_target, nullptr, true, nullptr);
}

}  // namespace platform::web
