// intro's main routine run in-process on a fresh machine: the number of passes of the
// flight, and how Esc at port 0x60 ends it.

#include "intro/intro.h"

#include <gtest/gtest.h>

#include "intro/program_reset.h"
#include "platform/machine/machine.h"

namespace {

using namespace platform::pc;

// Finds the flight's passes from the refreshes (the first retrace after the title
// screen is the one that starts pass 1) and sends key codes in chosen passes.
struct FlightWatcher : MachineObserver {
    explicit FlightWatcher(Machine& m) : machine(m) {}
    void on_refresh(const RefreshView& view) override {
        if (intro::intro_state.music_stage != 1) return;
        if (first_flight_refresh == 0) first_flight_refresh = view.n;
        const int64_t pass = view.n - first_flight_refresh + 1;
        for (const auto& [key_pass, code] : keys)
            if (key_pass == pass) machine.send_scan_code(code);
    }
    Machine& machine;
    std::vector<std::pair<int64_t, uint8_t>> keys;
    int64_t first_flight_refresh = 0;
};

struct IntroRun {
    int exit_status = -1;
    uint16_t frame_count = 0;
    uint8_t mode = 0;
};

IntroRun run_intro(std::vector<std::pair<int64_t, uint8_t>> keys,
                   const std::vector<std::pair<int64_t, uint8_t>>& early = {}) {
    Machine machine(MachineConfig{0x90000, nullptr});
    MachineScope scope(machine);
    FlightWatcher watcher(machine);
    watcher.keys = std::move(keys);
    machine.add_observer(&watcher);
    for (const auto& [refresh, code] : early) machine.schedule_key(refresh, code);
    intro::reset_program();
    IntroRun run;
    try {
        intro::intro_main();
    } catch (const ProgramEnded& ended) {
        run.exit_status = ended.exit_status;
    }
    run.frame_count = intro::intro_state.frame_count;
    run.mode = machine.video_mode();
    return run;
}

TEST(IntroMain, WithoutEscTheFlightRunsAThousandPassesAndEndsInTextMode) {
    const IntroRun run = run_intro({});
    EXPECT_EQ(run.frame_count, 1000);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.mode, platform::video_mode::text_80x25);
}

TEST(IntroMain, EscSeenInPassKLeavesFrameCountAtKMinusOne) {
    for (int64_t pass : {1, 2, 150, 999, 1000}) EXPECT_EQ(run_intro({{pass, 0x01}}).frame_count, pass - 1) << pass;
}

TEST(IntroMain, OnlyTheLastScanCodeCounts) {
    // Esc pressed and released before the test: the port reads 0x81.
    EXPECT_EQ(run_intro({{10, 0x01}, {10, 0x81}}).frame_count, 1000);
    // Another key after Esc hides it.
    EXPECT_EQ(run_intro({{10, 0x01}, {10, 0x1E}}).frame_count, 1000);
}

TEST(IntroMain, EscHeldFromBeforeTheFlightEndsItAfterItsFirstPass) {
    EXPECT_EQ(run_intro({}, {{1, 0x01}}).frame_count, 0);
}

}  // namespace
