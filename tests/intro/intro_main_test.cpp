// intro's main routine run in-process on a fresh machine: the instruments it loads, the
// number of passes of the flight, and how Esc at port 0x60 ends it.

#include "intro/intro.h"

#include <gtest/gtest.h>

#include <array>

#include "intro/program_reset.h"
#include "platform/machine/machine.h"
#include "platform/opl2_registers.h"

namespace {

using namespace platform::pc;

using ChipRegisters = std::array<uint8_t, 256>;

// Keeps the chip's registers as the first refresh finds them, finds the flight's passes
// from the refreshes (the first retrace after the title screen is the one that starts
// pass 1) and sends key codes in chosen passes.
struct FlightWatcher : MachineObserver {
    explicit FlightWatcher(Machine& m) : machine(m) {}
    void on_refresh(const RefreshView& view) override {
        if (view.n == 1)
            for (int reg = 0; reg < 256; ++reg) chip_at_title[reg] = machine.opl_register(static_cast<uint8_t>(reg));
        if (intro::intro_state.music_stage != 1) return;
        if (first_flight_refresh == 0) first_flight_refresh = view.n;
        const int64_t pass = view.n - first_flight_refresh + 1;
        for (const auto& [key_pass, code] : keys)
            if (key_pass == pass) machine.send_scan_code(code);
    }
    Machine& machine;
    std::vector<std::pair<int64_t, uint8_t>> keys;
    int64_t first_flight_refresh = 0;
    ChipRegisters chip_at_title{};
};

struct IntroRun {
    int exit_status = -1;
    uint16_t frame_count = 0;
    uint8_t mode = 0;
    ChipRegisters chip_at_title{};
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
    run.chip_at_title = watcher.chip_at_title;
    return run;
}

// Voice n plays on channel n: patch A's bytes on channel 0, patch B's on channels 1 to 3,
// each in its channel's operator registers, modulator then carrier, and its channel's
// feedback and connection.
TEST(IntroMain, StartUpLoadsPatchAForVoiceZeroAndPatchBForVoicesOneToThree) {
    namespace opl2 = platform::opl2;
    const std::array<uint8_t, 11> patch_a{0xC1, 0xC1, 0xC0, 0xC0, 0xF6, 0xF6, 0x35, 0x35, 0x03, 0x03, 0x07};
    const std::array<uint8_t, 11> patch_b{0xC3, 0xC3, 0x0F, 0x0F, 0xF0, 0xF0, 0x30, 0x30, 0x02, 0x03, 0x01};
    const uint8_t groups[] = {opl2::operator_flags, opl2::operator_level, opl2::attack_decay, opl2::sustain_release,
                              opl2::waveform};
    const ChipRegisters chip = run_intro({}).chip_at_title;
    for (uint8_t channel = 0; channel < 4; ++channel) {
        SCOPED_TRACE(int{channel});
        const auto& patch = channel == 0 ? patch_a : patch_b;
        const uint8_t modulator = opl2::modulator_offset(channel);
        for (size_t g = 0; g < std::size(groups); ++g) {
            EXPECT_EQ(chip[opl2::operator_register(groups[g], modulator)], patch[2 * g]) << int{groups[g]};
            EXPECT_EQ(chip[opl2::operator_register(groups[g], modulator + opl2::carrier_offset)], patch[2 * g + 1])
                << int{groups[g]};
        }
        EXPECT_EQ(chip[opl2::channel_register(opl2::feedback_connection, channel)], patch[10]);
    }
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
