// The window's wall-clock pacer on a clock of the test's own, which moves only when the
// pacer sleeps or the test says the machine took time, with a sound device whose clock
// runs at a rate of the test's choosing: when pictures appear, how far the machine runs
// ahead, what a stall does, when the sound starts, and hours of a device that runs fast
// or slow.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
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
// rate times the wall clock: one period as it starts and one each period after. Where
// the queue holds less than a period, the device plays silence for the rest: a gap.
class TestSoundDevice final : public SoundQueue {
public:
    TestSoundDevice(const TestClock& clock, double rate) : clock_(clock), rate_(rate) {}
    void start_playing() override {
        started_ = clock_.now();
        run_until(clock_.now());
    }
    nanoseconds queued() const override { return made_ - taken_; }

    bool playing() const { return started_.has_value(); }
    int gaps() const { return gaps_; }
    // The device's own position: how much sound it has played.
    nanoseconds played() const {
        return started_ ? nanoseconds(static_cast<int64_t>(static_cast<double>((now_ - *started_).count()) * rate_))
                        : 0ns;
    }
    void make_until(nanoseconds t) { made_ = t; }
    void run_until(window::WallClockTime now) {
        now_ = now;
        if (!started_) return;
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
    std::optional<window::WallClockTime> started_;
    nanoseconds made_{0}, taken_{0};
    int64_t taken_periods_ = 0;
    int gaps_ = 0;
};

void TestClock::pass(nanoseconds time) {
    now_ += time;
    if (device) device->run_until(now_);
}

// The window: every picture it is shown, with how late, from the test's own copy of
// what is held.
class TestWindow final : public PacedWindow {
public:
    TestWindow(TestClock& clock, const window::WallClockPacer*& pacer) : clock_(clock), pacer_(pacer) {}
    bool handle_events() override { return !closed; }
    void show_held(size_t count) override {
        for (size_t i = 0; i + 1 < count; ++i) held.pop_front();
        shown.push_back(held.front());
        latest_lateness = std::max(latest_lateness, clock_.now() - pacer_->due(held.front()));
        held.pop_front();
        if (count > 1) dropped += count - 1;
    }
    bool closed = false;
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
