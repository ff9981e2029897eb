#include "platform/web/page_front_end.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>

#include "platform/machine/dac_colour.h"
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
EM_JS(void, page_show, (int refresh, const uint32_t* rgba), {
    Module.page.show(refresh, HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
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

PageFrontEnd::PageFrontEnd(host::Machine& machine, int64_t pause_at)
    : machine_(machine), pause_at_(pause_at), slice_start_ms_(emscripten_get_now()) {
    emscripten_set_keydown_callback(key_target, this, true, on_key_event);
    emscripten_set_keyup_callback(key_target, this, true, on_key_event);
}

PageFrontEnd::~PageFrontEnd() { stop_key_events(); }

// ---- the machine's reports ---------------------------------------------------------

// The keys that came in while waiting reach the keyboard port one code a refresh, as in
// the window, so that a program which reads the port once a frame sees every make code.
void PageFrontEnd::on_refresh(const host::RefreshView& view) {
    if (fast_forward(view.n)) {
        if (emscripten_get_now() - slice_start_ms_ < fast_forward_slice_ms) return;
        page_yield();
        slice_start_ms_ = emscripten_get_now();
        return;
    }
    const double seconds = host::to_seconds(view.t);
    hold(view.n, seconds, view.screen);
    if (view.n == pause_at_) {
        clock_seconds_ = seconds;  // the page's clock takes over from here
        present_due_picture();
        page_pause(clock_seconds_);
    }
    keep_pace(seconds - machine_lead_seconds);
    if (scan_codes_.empty()) return;
    machine_.key_event(scan_codes_.front());
    scan_codes_.pop_front();
}

void PageFrontEnd::on_audio(const int16_t* samples, size_t count) {
    page_sound(samples, static_cast<int>(count), !fast_forward(machine_.retraces_started()));
}

// The last picture, and the rest of the time until it so that the sound queued ahead
// plays out; then the run holds still until the page drops it.
void PageFrontEnd::on_exit(const host::ExitView& view) {
    const double seconds = host::to_seconds(view.t);
    hold(machine_.retraces_started(), seconds, view.screen);
    if (fast_forward(machine_.retraces_started())) clock_seconds_ = seconds;
    keep_pace(seconds);
    present_due_picture();
    page_ended(view.exit_status);
    page_hold_forever();
}

bool PageFrontEnd::key(const char* dom_code, bool pressed) {
    const auto code = page_key(dom_code);
    if (!code) return false;
    if (code->extended) scan_codes_.push_back(extended_prefix);
    scan_codes_.push_back(pressed ? code->make : static_cast<uint8_t>(code->make | break_bit));
    return true;
}

// ---- the clock ---------------------------------------------------------------------

void PageFrontEnd::hold(int64_t n, double seconds, const host::ScreenView& screen) {
    Picture& picture = held_.emplace_back();
    picture.n = n;
    picture.seconds = seconds;
    picture.graphics = screen.is_graphics();
    if (picture.graphics) {
        std::copy_n(screen.video, frame_bytes, picture.pixels.begin());
        picture.dac = *screen.dac;
    }
}

// Yields to the page frame by frame, presenting each held picture as it falls due, until
// the page's clock reaches until_seconds.
void PageFrontEnd::keep_pace(double until_seconds) {
    while (clock_seconds_ < until_seconds) {
        clock_seconds_ = page_next_frame();
        present_due_picture();
    }
}

// Shows the newest held picture that is due; those before it were never on screen.
void PageFrontEnd::present_due_picture() {
    auto past = held_.begin();
    while (past != held_.end() && past->seconds <= clock_seconds_) ++past;
    if (past == held_.begin()) return;
    show(*std::prev(past));
    held_.erase(held_.begin(), past);
}

void PageFrontEnd::show(const Picture& picture) {
    std::array<uint32_t, 256> colours{};
    colours.fill(0xFF000000u);  // text mode: the page shows nothing of it
    if (picture.graphics)
        for (size_t i = 0; i < colours.size(); ++i) {
            const PaletteEntry& entry = picture.dac[i];
            colours[i] = 0xFF000000u | uint32_t{host::widen_dac_level(entry.blue)} << 16 |
                         uint32_t{host::widen_dac_level(entry.green)} << 8 | host::widen_dac_level(entry.red);
        }
    for (size_t i = 0; i < frame_bytes; ++i) colours_[i] = colours[picture.pixels[i]];
    page_show(static_cast<int>(picture.n), colours_.data());
}

void stop_key_events() {
    emscripten_set_keydown_callback(key_target, nullptr, true, nullptr);
    emscripten_set_keyup_callback(key_target, nullptr, true, nullptr);
}

}  // namespace platform::web
