// The window's wall-clock pacer on a clock of the test's own, which moves only when the
// pacer sleeps or the test says the machine took time, with a sound device whose clock
// runs at a rate of the test's choosing: when pictures appear, how far the machine runs
// ahead, what a stall does, when the sound starts, and hours of a device that runs fast
// or slow.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/window/wall_clock_pacer.h"

namespace {

using namespace platform::pc;
using namespace platform::pc::window;
using namespace std::chrono_literals;
using std::chrono::nanoseconds;

const nanoseconds refresh = window::wall_offset(refresh_period);

class TestSoundDevice;

class TestClock final : public WallClock {
public:
    window::WallClockTime now() const override { return now_; }
    void sleep_until(window::WallClockTime t) override {
        if (t > now_) pass(t - now_);
    }
    void pass(nanoseconds time);
    TestSoundDevice* device = nullptr;

private:
    window::WallClockTime now_{std::chrono::hours(1)};
};

// A sound device that takes its sound a period at a time by its own clock, which runs
// rate times the wall clock while it plays: one period as it first starts and one each
// period after. Where the queue holds less than a period, the device plays silence for
// the rest: a gap. Stopped, it takes nothing.
class TestSoundDevice final : public SoundQueue {
public:
    TestSoundDevice(const TestClock& clock, double rate) : clock_(clock), rate_(rate) {}
    void start_playing() override {
        started_ = clock_.now();
        ever_played_ = true;
        run_until(clock_.now());
    }
    void stop_playing() override {
        run_until(clock_.now());
        played_before_ = played();
        started_.reset();
    }
    nanoseconds queued() const override { return made_ - taken_; }
    void drop(nanoseconds time) override {
        taken_ += time;
        dropped_ += time;
    }

    bool playing() const { return started_.has_value(); }
    int gaps() const { return gaps_; }
    nanoseconds dropped() const { return dropped_; }
    // The device's own position: how much sound it has played.
    nanoseconds played() const {
        if (!started_) return played_before_;
        return played_before_ +
               nanoseconds(static_cast<int64_t>(static_cast<double>((now_ - *started_).count()) * rate_));
    }
    void make_until(nanoseconds t) { made_ = t; }
    void run_until(window::WallClockTime now) {
        now_ = now;
        if (!ever_played_) return;
        const int64_t periods = played() / period + 1;
        for (; taken_periods_ < periods; ++taken_periods_) {
            if (queued() < period) {
                ++gaps_;
                taken_ = made_;
            } else {
                taken_ += period;
            }
        }
    }

    static constexpr nanoseconds period = nanoseconds(1024 * 1'000'000'000LL / 49716);

private:
    const TestClock& clock_;
    double rate_;
    window::WallClockTime now_{};
    std::optional<window::WallClockTime> started_;  // while it plays
    bool ever_played_ = false;
    nanoseconds played_before_{0};  // before it last started
    nanoseconds made_{0}, taken_{0}, dropped_{0};
    int64_t taken_periods_ = 0;
    int gaps_ = 0;
};

void TestClock::pass(nanoseconds time) {
    now_ += time;
    if (device) device->run_until(now_);
}

// The window: every picture it is shown, with how late, from the test's own copy of
// what is held. While the pacer waits for events, each wait lasts 100 ms and does the
// next of the test's own events.
class TestWindow final : public PacedWindow {
public:
    TestWindow(TestClock& clock, const window::WallClockPacer*& pacer) : clock_(clock), pacer_(pacer) {}
    bool handle_events() override { return !closed; }
    bool wait_for_events() override {
        clock_.pass(100ms);
        if (events.empty()) {
            ADD_FAILURE() << "the pacer waits for an event the test never sends";
            closed = true;
        } else {
            events.front()();
            events.pop_front();
        }
        return !closed;
    }
    void show_held(size_t count) override {
        for (size_t i = 0; i + 1 < count; ++i) held.pop_front();
        shown.push_back(held.front());
        latest_lateness = std::max(latest_lateness, clock_.now() - pacer_->due(held.front()));
        held.pop_front();
        if (count > 1) dropped += count - 1;
    }
    bool closed = false;
    std::deque<std::function<void()>> events;
    std::deque<VirtualTime> held;
    std::vector<VirtualTime> shown;
    size_t dropped = 0;
    nanoseconds latest_lateness{0};

private:
    TestClock& clock_;
    const window::WallClockPacer*& pacer_;
};

// A machine that makes sound from virtual time 0 and reports its refreshes as the window
// would.
struct PacedRun {
    explicit PacedRun(std::optional<double> device_rate = {})
        : device(device_rate ? std::optional<TestSoundDevice>(std::in_place, clock, *device_rate) : std::nullopt) {
        clock.device = device ? &*device : nullptr;
        pacer_view = &pacer;
    }
    void refresh(int64_t n) {
        const VirtualTime t = retrace_start(n);
        if (device) device->make_until(window::wall_offset(t));
        window.held.push_back(t);
        pacer.hold(t);
        pacer.let_machine_reach(t);
    }

    TestClock clock;
    std::optional<TestSoundDevice> device;
    const window::WallClockPacer* pacer_view = nullptr;
    TestWindow window{clock, pacer_view};
    window::WallClockPacer pacer{clock, window, device ? &*device : nullptr};
};

TEST(WallClockPacer, ShowsEachPictureWhenDueWithTheMachineTheLeadAhead) {
    PacedRun run;
    const window::WallClockTime opened = run.clock.now();
    for (int64_t n = 1; n <= 700; ++n) {
        run.refresh(n);
        const window::WallClockTime released = run.pacer.due(retrace_start(n) - window::WallClockPacer::machine_lead);
        EXPECT_EQ(run.clock.now(), std::max(released, opened)) << n;
    }
    EXPECT_EQ(run.pacer.due(0), opened);
    EXPECT_EQ(run.window.dropped, 0u);
    EXPECT_EQ(run.window.latest_lateness, 0ns);
    // The last few pictures wait for the end of the run.
    EXPECT_EQ(run.window.shown.size(), 700u - 3);
    run.pacer.finish_at(retrace_start(700));
    EXPECT_EQ(run.window.shown.back(), retrace_start(700));
    EXPECT_EQ(run.clock.now(), run.pacer.due(retrace_start(700)));
}

// A machine late by less than resync_after catches up and shows only the newest due
// picture; one stopped for longer goes on from where it is instead of racing.
TEST(WallClockPacer, AStallDropsThePicturesItMissedAndALongOneMovesTheSchedule) {
    PacedRun run;
    for (int64_t n = 1; n <= 100; ++n) run.refresh(n);
    const window::WallClockTime due_before = run.pacer.due(0);
    run.clock.pass(100ms);
    run.refresh(101);
    EXPECT_EQ(run.pacer.due(0), due_before);
    EXPECT_EQ(run.window.dropped, 3u);  // the three held when it came

    for (int64_t n = 102; n <= 200; ++n) run.refresh(n);
    run.clock.pass(2s);
    run.refresh(201);
    EXPECT_GT(run.pacer.due(0) - due_before, 1900ms);
    // From there it keeps pace again: the next refresh waits for its moment.
    const window::WallClockTime before = run.clock.now();
    run.refresh(202);
    EXPECT_EQ(run.clock.now() - before, refresh);
}

TEST(WallClockPacer, ClosingTheWindowEndsTheWait) {
    PacedRun run;
    run.window.closed = true;
    const window::WallClockTime before = run.clock.now();
    run.refresh(1000);
    run.pacer.finish_at(retrace_start(2000));
    EXPECT_EQ(run.clock.now(), before);
}

// Where the device is in the sound (what it played, and what was dropped unplayed)
// against where the schedule is: constant while the two keep in step.
nanoseconds sound_offset(const PacedRun& run) {
    return run.device->played() + run.device->dropped() - (run.clock.now() - run.pacer.due(0));
}

// Paused for five seconds in the middle of the run: nothing is shown and the machine
// runs no further meanwhile, the sound device stops with its queue as it was, and the
// run goes on from the same moment: the next picture when it is due after the pause,
// no picture dropped to catch up, no gap in the sound, and the sound where it was
// against the pictures.
TEST(WallClockPacer, APauseHoldsVirtualTimeAndTheSoundAndGoesOnWithoutAJump) {
    PacedRun run(1.0);
    for (int64_t n = 1; n <= 700; ++n) run.refresh(n);
    const nanoseconds offset_before = sound_offset(run);
    const size_t shown_before = run.window.shown.size();
    run.pacer.pause();
    EXPECT_FALSE(run.device->playing());
    nanoseconds queued{0};
    run.window.events.emplace_back([&] { queued = run.device->queued(); });
    for (int i = 0; i < 48; ++i)
        run.window.events.emplace_back([&] { EXPECT_EQ(run.window.shown.size(), shown_before); });
    run.window.events.emplace_back([&] {
        EXPECT_EQ(run.device->queued(), queued);
        run.pacer.resume();
    });
    const window::WallClockTime paused = run.clock.now();
    run.refresh(701);
    EXPECT_TRUE(run.window.events.empty());
    EXPECT_TRUE(run.device->playing());
    // Refresh 701 was let on three refreshes before its moment, as it would have been
    // five seconds earlier.
    EXPECT_EQ(run.clock.now() - paused, 5s + run.pacer.due(retrace_start(701)) - run.pacer.due(retrace_start(700)));
    for (int64_t n = 702; n <= 1400; ++n) run.refresh(n);
    EXPECT_EQ(run.window.dropped, 0u);
    EXPECT_EQ(run.window.latest_lateness, 0ns);
    EXPECT_EQ(run.device->gaps(), 0);
    EXPECT_LT(std::chrono::abs(sound_offset(run) - offset_before), TestSoundDevice::period);
}

// A step while paused shows the next picture at once, exactly one, and lets the machine
// on to keep its lead from there; the sound of the time passed over is dropped, so that
// the sound stays where it was against the pictures once the run goes on.
TEST(WallClockPacer, AStepWhilePausedShowsTheNextPictureAndDropsItsSound) {
    PacedRun run(1.0);
    for (int64_t n = 1; n <= 700; ++n) run.refresh(n);
    const nanoseconds offset_before = sound_offset(run);
    run.pacer.pause();
    const VirtualTime last_shown = run.window.shown.back();
    ASSERT_EQ(run.window.held.front(), last_shown + refresh_period);
    const size_t shown_count = run.window.shown.size();
    run.window.events.emplace_back([&] { run.pacer.step_to(run.window.held.front()); });
    run.refresh(701);
    EXPECT_EQ(run.window.shown.size(), shown_count + 1);
    EXPECT_EQ(run.window.shown.back(), last_shown + refresh_period);
    EXPECT_GT(run.device->dropped(), 0ns);
    EXPECT_LE(run.device->dropped(), refresh);
    run.window.events.emplace_back([&] { run.pacer.resume(); });
    run.refresh(702);
    for (int64_t n = 703; n <= 1400; ++n) run.refresh(n);
    EXPECT_EQ(run.window.dropped, 0u);
    EXPECT_EQ(run.device->gaps(), 0);
    EXPECT_LT(std::chrono::abs(sound_offset(run) - offset_before), TestSoundDevice::period);
}

// Paused near the end, each step shows one picture, the last refresh's and then the
// end's though both have one moment, and the run ends only once the end's is shown.
TEST(WallClockPacer, EachStepShowsOnePictureUpToTheEnd) {
    PacedRun run;
    for (int64_t n = 1; n <= 10; ++n) run.refresh(n);
    run.window.held.push_back(retrace_start(10));
    run.pacer.hold(retrace_start(10));
    run.pacer.pause();
    const size_t shown_before = run.window.shown.size();
    const size_t steps = run.window.held.size();
    ASSERT_EQ(steps, 4u);  // refreshes 8, 9 and 10, and the end
    for (size_t i = 0; i < steps; ++i)
        run.window.events.emplace_back([&, i] {
            EXPECT_EQ(run.window.shown.size(), shown_before + i);
            run.pacer.step_to(run.window.held.front());
        });
    run.pacer.finish_at(retrace_start(10));
    EXPECT_TRUE(run.window.events.empty());
    EXPECT_EQ(run.window.shown.size(), shown_before + steps);
}

// Pictures the display does not show are held, and shown only by a step: playing, the
// pacer wakes for the others alone and drops these.
TEST(WallClockPacer, PicturesOffTheDisplayAreShownOnlyByAStep) {
    PacedRun run;
    for (int64_t n = 1; n <= 100; ++n) {
        const VirtualTime t = retrace_start(n);
        run.window.held.push_back(t);
        run.pacer.hold(t, n % 2 == 0);
        run.pacer.let_machine_reach(t);
    }
    for (const VirtualTime t : run.window.shown) EXPECT_EQ(t / refresh_period % 2, 0) << t / refresh_period;
    run.pacer.pause();
    const VirtualTime next = run.window.held.front();
    EXPECT_EQ(next / refresh_period % 2, 1);
    run.window.events.emplace_back([&] { run.pacer.step_to(next); });
    run.window.events.emplace_back([&] {
        EXPECT_EQ(run.window.shown.back(), next);
        run.pacer.resume();
    });
    run.pacer.let_machine_reach(retrace_start(101));
    EXPECT_TRUE(run.window.events.empty());
}

// The device starts only once its queue holds the machine's lead, so a machine slow to
// start (here 300 ms for its first refreshes) leaves no gap in the sound.
TEST(WallClockPacer, TheSoundDeviceStartsOnceItsQueueHoldsTheLead) {
    PacedRun run(1.0);
    for (int64_t n = 1; n <= 3; ++n) {
        if (n > 1) run.clock.pass(100ms);
        run.refresh(n);
        EXPECT_EQ(run.device->playing(), n == 3) << n;  // the lead's 42.9 ms made by refresh 3
    }
    for (int64_t n = 4; n <= 7000; ++n) run.refresh(n);
    EXPECT_TRUE(run.device->playing());
    EXPECT_EQ(run.device->gaps(), 0);
}

// Sound that never fills the lead starts at the end of the run and plays out.
TEST(WallClockPacer, ShortSoundStartsAtTheEnd) {
    PacedRun run(1.0);
    run.refresh(1);
    EXPECT_FALSE(run.device->playing());
    run.pacer.finish_at(retrace_start(1));
    EXPECT_TRUE(run.device->playing());
}

// Three hours (756000 refreshes) with a device 0.1 % fast, 0.1 % slow, or exact: the
// machine makes sound as fast as the device plays it, so that the sound it plays stays
// within a few milliseconds of the schedule the pictures are shown on (without
// following it would be 10.8 s off at the end), and the queue never runs dry.
TEST(WallClockPacer, HoursOfADeviceThatRunsFastOrSlowStayWithinAFewMilliseconds) {
    constexpr int64_t refreshes = 756000;
    for (const double rate : {1.001, 0.999, 1.0}) {
        PacedRun run(rate);
        std::optional<nanoseconds> settled_offset;
        nanoseconds largest_change{0};
        for (int64_t n = 1; n <= refreshes; ++n) {
            run.refresh(n);
            if (n % 70 != 0 || !run.device->playing()) continue;
            // Where the device is in the sound, against where the schedule is.
            const nanoseconds offset = run.device->played() - (run.clock.now() - run.pacer.due(0));
            if (n == 140) settled_offset = offset;  // once the device has played a second
            if (settled_offset) largest_change = std::max(largest_change, std::chrono::abs(offset - *settled_offset));
        }
        EXPECT_LT(largest_change, 5ms) << rate;
        EXPECT_EQ(run.device->gaps(), 0) << rate;
        // The schedule took the device's rate: 10.8 s over the three hours.
        const double moved = std::chrono::duration<double>(run.pacer.schedule_moved()).count();
        EXPECT_NEAR(moved, (1 - rate) * 10800 / rate, 0.05) << rate;
    }
}

}  // namespace
