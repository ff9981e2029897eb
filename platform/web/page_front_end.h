#pragma once
// The browser front end: the machine's pictures on the page's canvas, its sound to the
// page's audio worklet and the page's keys at its keyboard port, in real time.
//
// The programs' loops never return to the browser, so the front end yields to it at the
// machine's refreshes: where the machine has run far enough ahead of the page's clock it
// waits for the page's next animation frame (Asyncify unwinds the machine's stack and
// rewinds it there), presents the newest picture due and goes on. So the page's main
// thread is never held for longer than one frame's worth of emulation.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/front_end/held_pictures.h"
#include "platform/machine/machine.h"

namespace platform::web {

class PageFrontEnd final : public pc::MachineObserver {
public:
    // pause_at: the refresh up to which the machine runs at full speed and silently, to
    // be shown paused there (0: real time from the start).
    PageFrontEnd(pc::Machine& machine, int64_t pause_at);
    ~PageFrontEnd() override;
    PageFrontEnd(const PageFrontEnd&) = delete;
    PageFrontEnd& operator=(const PageFrontEnd&) = delete;

    void on_refresh(const pc::RefreshView& view) override;
    void on_audio(const int16_t* samples, size_t count) override;
    void on_exit(const pc::ExitView& view) override;

    // A key of the page, pressed or released, by its KeyboardEvent code; false for a key
    // the PC keyboard does not have.
    bool key(const char* dom_code, bool pressed);

private:
    bool fast_forward(int64_t n) const { return n < pause_at_; }
    void keep_pace(double until_seconds);
    void next_frame();
    void present_due_picture();
    void show(const pc::front_end::Picture& picture);

    pc::Machine& machine_;
    int64_t pause_at_;
    double slice_start_ms_;     // when the machine last had the page's main thread back
    double clock_seconds_ = 0;  // the page's clock, in virtual seconds, at its last frame
    bool paused_here_ = false;  // paused at the linked moment, with no frame since
    pc::front_end::HeldPictures held_;
    std::vector<uint32_t> colours_ = std::vector<uint32_t>(frame_bytes);  // RGBA, as the canvas takes it
};

// The page's keys no longer reach the machine (a run the page has dropped).
void stop_key_events();

}  // namespace platform::web
