#include "platform/window/wall_clock_pacer.h"

#include <algorithm>
#include <thread>

namespace platform::pc::window {
namespace {

// Following the sound device: its queued amount is smoothed over about half a second
// (the device takes its sound a period at a time, so the amount is a sawtooth), its
// level is taken once the device has played for a second, and the schedule then moves
// by half a millisecond a second for every millisecond the level is off, at most by
// half a percent of the time. A device whose clock is off by 0.1 % then stays within
// 2 ms of its level.
constexpr std::chrono::duration<double> queue_smoothing{0.5};
constexpr std::chrono::seconds settle_time{1};
constexpr double follow_rate = 0.5;   // schedule moved per second, per second of level off
constexpr double most_moved = 0.005;  // schedule moved per second at most

class SteadyWallClock final : public WallClock {
public:
    WallClockTime now() const override { return std::chrono::steady_clock::now(); }
    void sleep_until(WallClockTime t) override { std::this_thread::sleep_until(t); }
};

}  // namespace

WallClock& steady_wall_clock() {
    static SteadyWallClock clock;
    return clock;
}

WallClockPacer::WallClockPacer(WallClock& clock, PacedWindow& window, SoundQueue* sound)
    : clock_(clock), window_(window), sound_(sound) {}

void WallClockPacer::start() {
    if (started_) return;
    started_ = true;
    start_ = clock_.now();
}

void WallClockPacer::let_machine_reach(VirtualTime t) {
    start();
    keep_pace(t - machine_lead, false);
}

void WallClockPacer::finish_at(VirtualTime t) {
    start();
    start_sound(clock_.now());
    keep_pace(t, true);
}

void WallClockPacer::pause() {
    if (paused_) return;
    paused_ = true;
    paused_at_ = clock_.now();
    if (sound_playing_) sound_->stop_playing();
}

// The schedule moves on by the time paused, and so does the sound device's, whose
// queue stood still meanwhile.
void WallClockPacer::resume() {
    if (!paused_) return;
    paused_ = false;
    step_pending_ = false;
    const auto paused_for = clock_.now() - paused_at_;
    start_ += paused_for;
    sound_started_ += paused_for;
    sound_checked_ += paused_for;
    if (sound_playing_) sound_->start_playing();
}

// The sound queued begins about where virtual time stands, so the time passed over is
// dropped from its front; the queue then holds as much as before, and the sound stays
// in step with the pictures.
void WallClockPacer::step_to(VirtualTime t) {
    if (!paused_ || step_pending_) return;
    step_pending_ = true;
    const auto passed_over = wall_offset(t) - (paused_at_ - start_);
    if (passed_over <= std::chrono::nanoseconds::zero()) return;
    start_ -= passed_over;
    if (sound_) sound_->drop(passed_over);
}

// Shows the held pictures as they fall due and passes on events, sleeping between,
// until virtual time t is due (and, with all_shown, every picture held is shown) or the
// window is closed. While paused virtual time stands, and only a step shows a picture:
// the next one, as soon as it is held.
void WallClockPacer::keep_pace(VirtualTime t, bool all_shown) {
    follow_sound(clock_.now());
    for (;;) {
        closed_ = closed_ || !window_.handle_events();
        if (closed_) return;
        if (paused_) {
            if (step_pending_ && !held_.empty()) {
                step_pending_ = false;
                held_.pop_front();
                window_.show_held(1);
            }
            if (due(t) <= paused_at_ && !(all_shown && !held_.empty())) return;
            closed_ = !window_.wait_for_events();
            continue;
        }
        const WallClockTime now = clock_.now(), until = due(t);
        show_due_pictures(now);
        if (now >= until) {
            if (now - until > resync_after) start_ += now - until;
            return;
        }
        clock_.sleep_until(wake_time(until));
    }
}

// Until, or earlier the moment of the next picture that the display shows.
WallClockTime WallClockPacer::wake_time(WallClockTime until) const {
    for (const Held& held : held_)
        if (held.on_display) return std::min(until, due(held.t));
    return until;
}

// The newest held picture that is due and that the display shows is shown; those
// before it never are.
void WallClockPacer::show_due_pictures(WallClockTime now) {
    size_t shown_count = 0;
    for (size_t i = 0; i < held_.size() && due(held_[i].t) <= now; ++i)
        if (held_[i].on_display) shown_count = i + 1;
    if (shown_count == 0) return;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(shown_count));
    window_.show_held(shown_count);
}

// A device started while paused plays once the run goes on.
void WallClockPacer::start_sound(WallClockTime now) {
    if (!sound_ || sound_playing_) return;
    if (!paused_) sound_->start_playing();
    sound_playing_ = true;
    sound_started_ = sound_checked_ = now;
    queue_level_ = sound_->queued();
}

// Starts the device once its queue holds the machine's lead; from then on keeps the
// queued amount at its level by moving the schedule: more queued than before means the
// device plays slower than the wall clock, so the machine is held back a little, and
// the other way round.
void WallClockPacer::follow_sound(WallClockTime now) {
    if (!sound_ || paused_) return;
    if (!sound_playing_) {
        if (sound_->queued() >= wall_offset(machine_lead)) start_sound(now);
        return;
    }
    const Seconds elapsed = now - sound_checked_;
    sound_checked_ = now;
    queue_level_ += (Seconds(sound_->queued()) - queue_level_) * std::min(1.0, elapsed / queue_smoothing);
    if (now - sound_started_ < settle_time) return;
    if (!reference_level_) {
        reference_level_ = queue_level_;
        return;
    }
    const double rate = std::clamp(follow_rate * (queue_level_ - *reference_level_).count(), -most_moved, most_moved);
    const auto move = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed * rate);
    start_ += move;
    moved_ += move;
}

}  // namespace platform::pc::window
