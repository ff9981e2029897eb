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
    keep_pace(due(t - machine_lead));
}

void WallClockPacer::finish_at(VirtualTime t) {
    start();
    start_sound(clock_.now());
    keep_pace(due(t));
}

// Shows the held pictures as they fall due and passes on events, sleeping between,
// until the wall clock reaches until or the window is closed.
void WallClockPacer::keep_pace(WallClockTime until) {
    follow_sound(clock_.now());
    for (;;) {
        closed_ = closed_ || !window_.handle_events();
        if (closed_) return;
        const WallClockTime now = clock_.now();
        show_due_pictures(now);
        if (now >= until) {
            if (now - until > resync_after) start_ += now - until;
            return;
        }
        WallClockTime wake = until;
        if (!held_.empty()) wake = std::min(wake, due(held_.front()));
        clock_.sleep_until(wake);
    }
}

// The newest held picture that is due is shown; those before it never are.
void WallClockPacer::show_due_pictures(WallClockTime now) {
    size_t due_count = 0;
    while (due_count < held_.size() && due(held_[due_count]) <= now) ++due_count;
    if (due_count == 0) return;
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(due_count));
    window_.show_held(due_count);
}

void WallClockPacer::start_sound(WallClockTime now) {
    if (!sound_ || sound_playing_) return;
    sound_->start_playing();
    sound_playing_ = true;
    sound_started_ = sound_checked_ = now;
    queue_level_ = sound_->queued();
}

// Starts the device once its queue holds the machine's lead; from then on keeps the
// queued amount at its level by moving the schedule: more queued than before means the
// device plays slower than the wall clock, so the machine is held back a little, and
// the other way round.
void WallClockPacer::follow_sound(WallClockTime now) {
    if (!sound_) return;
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
