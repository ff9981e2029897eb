// A whole headless run of flag: 700 frames, one per retrace, then text mode and status 0.

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/capture/run_log.h"
#include "tests/support/program_run.h"

namespace {

using test_support::ProgramRun;
using test_support::run_program;

TEST(FlagRun, SevenHundredFramesWaveInA255FrameCycleAndTheRunEndsInTextModeAtOnce) {
    const ProgramRun run = run_program(FLAG_BINARY, {"--headless"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const auto refreshes = run.events("refresh");
    ASSERT_EQ(refreshes.size(), 700u);
    EXPECT_TRUE(run.events("tick").empty());
    EXPECT_TRUE(run.events("opl").empty());
    for (const auto& refresh : refreshes) ASSERT_EQ(refresh.at("mode"), "0x13") << refresh.dump();

    // Refresh 1 shows the screen the mode set cleared; refresh n + 1 shows frame n.
    static const std::array<uint8_t, platform::frame_bytes> black{};
    const platform::pc::ScreenView blank{platform::video_mode::graphics_320x200, black.data(), nullptr};
    EXPECT_EQ(refreshes[0].at("video_crc32"),
              platform::pc::capture::crc32_text(platform::pc::capture::video_crc32(blank)));
    // The screen between frames is exactly the last frame's dots, nothing left over from
    // earlier ones: frames 255 apart, drawn at the same phase, look the same, and the 255
    // phases of one cycle give 255 different pictures.
    std::set<std::string> cycle;
    for (size_t n = 2; n <= 256; ++n) cycle.insert(refreshes[n - 1].at("video_crc32").get<std::string>());
    EXPECT_EQ(cycle.size(), 255u);
    for (size_t n = 257; n <= 700; ++n)
        ASSERT_EQ(refreshes[n - 1].at("video_crc32"), refreshes[n - 256].at("video_crc32")) << "refresh " << n;

    const auto& exit = run.last();
    EXPECT_EQ(exit.at("event"), "exit");
    EXPECT_EQ(exit.at("code"), 0);
    EXPECT_EQ(exit.at("mode"), "0x03");
    EXPECT_FALSE(exit.contains("video_crc32"));
    EXPECT_EQ(exit.at("t"), refreshes.back().at("t"));  // text mode follows frame 700 without a wait
}

}  // namespace
