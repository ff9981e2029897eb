#pragma once
// The window's schedule on the wall clock. Virtual time 0 is tied to the wall clock when
// the machine first reports; the machine may then run a small lead ahead of the wall
// clock (its sound is queued that far ahead of playback), each held picture is shown
// when its moment comes, and neither ever follows the display's own rate.
//
// The sound device starts only once its queue holds that lead, so that a slow start
// leaves no gap in the sound. Over a long run the device's own clock drifts from the
// wall clock; the pacer reads how much sound the device still has queued and moves its
// schedule by at most a fraction of a percent, so that the machine makes sound exactly
// as fast as the device plays it and the pictures stay with the sound.
//
// A pause holds virtual time and the sound device with it, so that the run goes on from
// the same moment with no jump, no pictures to catch up and the sound still in step.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

#include "platform/machine/virtual_time.h"
#include "platform/window/frame_pacing.h"

namespace platform::pc::window {

using WallClockTime = std::chrono::steady_clock::time_point;

// The wall clock, to read and to sleep on; a test gives one that moves only when slept on.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual WallClockTime now() const = 0;
    virtual void sleep_until(WallClockTime t) = 0;
};

WallClock& steady_wall_clock();

// The sound device's queue.
class SoundQueue {
public:
    virtual ~SoundQueue() = default;
    virtual void start_playing() = 0;
    // The device stops where it is; what is queued stays.
    virtual void stop_playing() = 0;
    // The sound queued and not yet taken by the device.
    virtual std::chrono::nanoseconds queued() const = 0;
    // The oldest sound queued, this long, is never played.
    virtual void drop(std::chrono::nanoseconds time) = 0;
};

// What the window does while the pacer waits.
class PacedWindow {
public:
    virtual ~PacedWindow() = default;
    // Passes on the host's events; false once the window has been closed.
    virtual bool handle_events() = 0;
    // Waits for the host's next event, or a short while (to look for a stop), and
    // passes on what came; false once the window has been closed.
    virtual bool wait_for_events() = 0;
    // The first `count` held pictures are done with; the newest of them is due and shown.
    virtual void show_held(size_t count) = 0;
};

class WallClockPacer {
public:
    // How far the machine may run ahead of the wall clock: three refreshes (42.9 ms), so
    // that it is let on just as a held picture falls due, with one wake-up for both.
    static constexpr VirtualTime machine_lead = 3 * refresh_period;
    // A machine this far behind the wall clock (the host was suspended or stopped in a
    // debugger) goes on from where it is rather than racing to catch up.
    static constexpr std::chrono::milliseconds resync_after{250};

    // sound: null where there is no sound device.
    WallClockPacer(WallClock& clock, PacedWindow& window, SoundQueue* sound);

    // Ties virtual time 0 to now, the first time.
    void start();
    WallClockTime due(VirtualTime t) const { return start_ + wall_offset(t); }
    // A picture of virtual time t waits for its moment, after those held before it.
    // Every refresh is held, so that a step can go to any; the pacer wakes for, and
    // shows, only those the display shows (display_shows_refresh), and the others only
    // by a step.
    void hold(VirtualTime t, bool on_display = true) { held_.push_back({t, on_display}); }
    // Waits until the machine, at virtual time t, may go on: until t is within the lead
    // of the wall clock.
    void let_machine_reach(VirtualTime t);
    // The run ends at virtual time t: the sound device plays whatever it holds, and the
    // wait lasts until t is due, so that the sound queued ahead plays out.
    void finish_at(VirtualTime t);
    // Moved so far by following the sound device's clock (later is positive).
    std::chrono::nanoseconds schedule_moved() const { return moved_; }

    // Virtual time stands where the wall clock has it now: no picture falls due, the
    // machine runs no further than its lead, and the sound device stops with its queue.
    void pause();
    // Virtual time goes on from where it stood, the sound with it.
    void resume();
    bool paused() const { return paused_; }
    // While paused, one step: the next picture held is shown (or the next one the
    // machine holds, where none is yet), and virtual time moves on at once to t, its
    // moment, where that is later; the sound of the time passed over is dropped.
    void step_to(VirtualTime t);

private:
    using Seconds = std::chrono::duration<double>;
    struct Held {
        VirtualTime t;
        bool on_display;
    };

    void keep_pace(VirtualTime t, bool all_shown);
    WallClockTime wake_time(WallClockTime until) const;
    void show_due_pictures(WallClockTime now);
    void start_sound(WallClockTime now);
    void follow_sound(WallClockTime now);

    WallClock& clock_;
    PacedWindow& window_;
    SoundQueue* sound_;
    bool started_ = false;
    bool closed_ = false;
    WallClockTime start_{};  // wall time of virtual time 0
    std::deque<Held> held_;
    bool paused_ = false;
    WallClockTime paused_at_{};  // the wall time at which virtual time stands
    bool step_pending_ = false;  // a step's picture is not held yet
    std::chrono::nanoseconds moved_{0};

    bool sound_playing_ = false;
    WallClockTime sound_started_{};
    WallClockTime sound_checked_{};
    Seconds queue_level_{0};                  // the queued amount, smoothed
    std::optional<Seconds> reference_level_;  // that level once the device has settled
};

}  // namespace platform::pc::window
