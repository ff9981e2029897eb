#pragma once
// The browser front end: the machine's pictures on the page's canvas, its sound to the
// page's audio worklet and the page's keys at its keyboard port, in real time, over the
// front-end core (front_end.h) that it shares with the window.
//
// The programs' loops never return to the browser, so the front end yields to it at the
// machine's refreshes: where the machine has run far enough ahead of the page's clock it
// waits for the page's next animation frame (Asyncify unwinds the machine's stack and
// rewinds it there), presents the newest picture due and goes on. So the page's main
// thread is never held for longer than one frame's worth of emulation. The page's keys
// and buttons reach the front end meanwhile, while the machine's stack is unwound.

#include <emscripten/html5.h>

#include <cstdint>
#include <vector>

#include "platform/front_end/front_end.h"
#include "platform/machine/machine.h"

namespace platform::web {

class PageFrontEnd final : public pc::MachineObserver {
public:
    // pause_at: the refresh up to which the machine runs at full speed and silently, to
    // be shown paused there (0: real time from the start).
    PageFrontEnd(pc::Machine& machine, const char* program_name, int64_t pause_at);
    ~PageFrontEnd() override;
    PageFrontEnd(const PageFrontEnd&) = delete;
    PageFrontEnd& operator=(const PageFrontEnd&) = delete;

    void on_refresh(const pc::RefreshView& view) override;
    void on_audio(const int16_t* samples, size_t count) override;
    void on_exit(const pc::ExitView& view) override;

    // A key of the page, pressed or released; whether the page takes it from the browser.
    bool key(const EmscriptenKeyboardEvent& event, bool pressed);
    // The page's Pause and Play, and its Step while paused.
    void pause_or_play();
    void step();

private:
    void act_on(pc::front_end::WatcherKey key);
    bool fast_forward(int64_t n) const { return n < pause_at_; }
    void keep_pace(double until_seconds);
    void next_frame();
    void present_due_picture();
    void show_step();
    void show(const pc::front_end::Picture& picture);

    pc::Machine& machine_;
    pc::front_end::FrontEndCore core_;
    int64_t pause_at_;
    double slice_start_ms_;      // when the machine last had the page's main thread back
    double clock_seconds_ = 0;   // the page's clock, in virtual seconds, at its last frame
    bool step_pending_ = false;  // a step's picture is not held yet
    std::vector<uint32_t> colours_ = std::vector<uint32_t>(frame_bytes);  // RGBA, as the canvas takes it
};

// The page's keys and buttons no longer reach the machine (a run the page has dropped).
void stop_page_events();
// The page's buttons, for the run's front end.
void pause_or_play();
void step();

}  // namespace platform::web
