// trails run whole in-process: its 2928 frames, the state it leaves, and the end at
// start-up when the heap cannot give it both frames.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/machine/machine.h"
#include "tests/trails/trails_fixture.h"
#include "trails/palette.h"

namespace {

using namespace platform::pc;
using trails::trails_state;
using trails_test::TrailsTest;

int run_trails() {
    try {
        trails::trails_main();
    } catch (const ProgramEnded& ended) {
        return ended.exit_status;
    }
    return -1;
}

TEST_F(TrailsTest, ARunShows2928FramesAndLeavesMode13WithPhase112sPalette) {
    EXPECT_EQ(run_trails(), 0);
    EXPECT_EQ(trails_state.frame_count, 2928);
    EXPECT_EQ(machine.retraces_started(), 2928);  // one wait per frame, none after the last
    EXPECT_EQ(trails_state.palette_phase, 112);
    EXPECT_EQ(machine.video_mode(), platform::video_mode::graphics_320x200);
    const auto& dac = machine.dac();
    for (int k = 1; k <= 255; ++k) ASSERT_EQ(dac[(k + 112) % 256], trails::ramp_colours[k]) << k;
    EXPECT_EQ(dac[112], (platform::PaletteEntry{1, 0, 1}));
    // The last frame is on the screen.
    const uint8_t* video = machine.screen().video;
    for (uint16_t offset = 0; offset < platform::frame_bytes; ++offset)
        ASSERT_EQ(video[offset], trails_state.back_buffer.read_byte(offset)) << offset;
}

// The console line and the state a failed allocation leaves, on a machine whose heap
// holds heap_bytes.
struct FailedRun {
    int exit_status = -1;
    std::string console;
    uint8_t mode = 0;
    int64_t retraces = 0;
};

FailedRun run_with_heap(uint32_t heap_bytes) {
    std::FILE* console = std::tmpfile();
    Machine machine(MachineConfig{heap_bytes, console});
    MachineScope scope(machine);
    trails::reset_program();
    FailedRun run;
    run.exit_status = run_trails();
    run.mode = machine.video_mode();
    run.retraces = machine.retraces_started();
    std::rewind(console);
    for (int c; (c = std::fgetc(console)) != EOF;) run.console += static_cast<char>(c);
    std::fclose(console);
    return run;
}

// Below one frame the first request (BackBuffer) fails; between one and two frames the
// second (TrailBuffer) does. Either way the mode is never set and no frame is drawn.
TEST(TrailsOutOfMemory, TheFailedRequestEndsTheRunWithError203AndItsLocation) {
    struct Case {
        uint32_t heap_bytes;
        const char* line;
    };
    for (const Case& c :
         {Case{0, "Runtime error 203 at 0000:0001.\r\n"}, Case{63999, "Runtime error 203 at 0000:0001.\r\n"},
          Case{64000, "Runtime error 203 at 0000:0002.\r\n"}, Case{127999, "Runtime error 203 at 0000:0002.\r\n"}}) {
        SCOPED_TRACE(c.heap_bytes);
        const FailedRun run = run_with_heap(c.heap_bytes);
        EXPECT_EQ(run.exit_status, 203);
        EXPECT_EQ(run.console, c.line);
        EXPECT_EQ(run.mode, platform::video_mode::text_80x25);
        EXPECT_EQ(run.retraces, 0);
    }
}

TEST(RuntimeErrorLine, GivesTheCodeInDecimalAndTheLocationAsTwoHexWords) {
    EXPECT_STREQ(trails::runtime_error_line(203, {0x1A2B, 0xFFFF}).data(), "Runtime error 203 at 1A2B:FFFF.\r\n$");
    EXPECT_STREQ(trails::runtime_error_line(4, {0, 0x00C0}).data(), "Runtime error 4 at 0000:00C0.\r\n$");
}

}  // namespace
