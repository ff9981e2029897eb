// Whole headless runs of trails: 2928 frames, one per retrace, ending in mode 0x13
// with phase 112's palette; and the run-time error 203 when --memory is too small.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/capture/run_log.h"
#include "platform/machine/default_palette.h"
#include "tests/support/program_run.h"

namespace {

using platform::PaletteEntry;
using platform::pc::Palette;
using test_support::ProgramRun;
using test_support::run_program;

// Ramp colour k, from the four ramps and the black tail.
PaletteEntry ramp(int k) {
    auto entry = [](int red, int blue) {
        return PaletteEntry{static_cast<uint8_t>(red), 0, static_cast<uint8_t>(blue)};
    };
    if (k <= 62) return entry(k, k);
    if (k <= 124) return entry(124 - k, 62);
    if (k <= 186) return entry(k - 124, 186 - k);
    if (k <= 248) return entry(248 - k, 0);
    return entry(0, 0);
}

// The DAC once the palette of phase has been written: ramp k at (k + phase) mod 256.
// The entry at the phase is skipped: it holds ramp 1 from the frame before, or after
// start-up (phase 0) the mode set's black.
std::string palette_crc(int phase, bool after_start_up = false) {
    Palette dac = platform::pc::default_vga_palette();
    for (int k = 1; k <= 255; ++k) dac[(k + phase) % 256] = ramp(k);
    if (!after_start_up) dac[phase] = ramp(1);
    return platform::pc::capture::crc32_text(platform::pc::capture::dac_crc32(dac));
}

TEST(TrailsRun, ShowsFrame2928AndEndsInMode13WithPhase112sPalette) {
    const ProgramRun run = run_program(TRAILS_BINARY, {"--headless"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    EXPECT_EQ(run.standard_output, "");
    EXPECT_TRUE(run.events("tick").empty());
    EXPECT_TRUE(run.events("opl").empty());
    const auto refreshes = run.events("refresh");
    ASSERT_EQ(refreshes.size(), 2928u);
    for (const auto& refresh : refreshes) ASSERT_EQ(refresh.at("mode"), "0x13") << refresh.dump();

    // Refresh 1 finds the cleared screen and start-up's palette; each frame writes its
    // palette only after its retrace, so refresh 2 finds frame 1's.
    static const std::array<uint8_t, platform::frame_bytes> black{};
    const platform::pc::ScreenView blank{platform::video_mode::graphics_320x200, black.data(), nullptr};
    EXPECT_EQ(refreshes[0].at("video_crc32"),
              platform::pc::capture::crc32_text(platform::pc::capture::video_crc32(blank)));
    EXPECT_EQ(refreshes[0].at("dac_crc32"), palette_crc(0, true));
    EXPECT_EQ(refreshes[1].at("dac_crc32"), palette_crc(1));
    EXPECT_EQ(refreshes[256].at("dac_crc32"), palette_crc(0));  // frame 256 turns the phase back to 0

    const auto& exit = run.last();
    EXPECT_EQ(exit.at("event"), "exit");
    EXPECT_EQ(exit.at("code"), 0);
    EXPECT_EQ(exit.at("mode"), "0x13");
    EXPECT_EQ(exit.at("dac_crc32"), palette_crc(112));
    EXPECT_EQ(exit.at("timer_divisor"), 65536);
    // Frame 2928 reaches the screen after the last retrace, and no further wait follows.
    EXPECT_EQ(exit.at("t"), refreshes.back().at("t"));
    EXPECT_NE(exit.at("video_crc32"), refreshes.back().at("video_crc32"));

    const ProgramRun again = run_program(TRAILS_BINARY, {"--headless"});
    EXPECT_EQ(again.log, run.log);
}

// Below one frame of heap the first request (BackBuffer) fails; with room for one but
// not two, the second (TrailBuffer). The run ends in text mode before anything is drawn.
TEST(TrailsRun, TooLittleMemoryEndsWithRuntimeError203AtTheFailedRequest) {
    struct Case {
        const char* memory;
        const char* line;
    };
    for (const Case& c :
         {Case{"0", "Runtime error 203 at 0000:0001.\r\n"}, Case{"63999", "Runtime error 203 at 0000:0001.\r\n"},
          Case{"64000", "Runtime error 203 at 0000:0002.\r\n"},
          Case{"127999", "Runtime error 203 at 0000:0002.\r\n"}}) {
        SCOPED_TRACE(c.memory);
        const ProgramRun run = run_program(TRAILS_BINARY, {"--headless", "--memory", c.memory});
        EXPECT_EQ(run.exit_status, 203) << run.standard_error;
        EXPECT_EQ(run.standard_output, c.line);
        EXPECT_TRUE(run.events("refresh").empty());
        ASSERT_FALSE(run.log.empty());
        EXPECT_EQ(run.last().at("code"), 203);
        EXPECT_EQ(run.last().at("mode"), "0x03");
        EXPECT_FALSE(run.last().contains("video_crc32"));
    }
    const ProgramRun enough = run_program(TRAILS_BINARY, {"--headless", "--memory", "128000"});
    EXPECT_EQ(enough.exit_status, 0);
    EXPECT_EQ(enough.standard_output, "");
}

}  // namespace
