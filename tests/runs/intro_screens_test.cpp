// A whole headless run of intro, refresh by refresh: the title, the flight, the fade's
// 120 retraces, the closing screen and the state left behind.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/capture/run_log.h"
#include "tests/support/program_run.h"
#include "tests/support/still_screen_picture.h"

namespace {

using namespace platform::pc;
using test_support::ProgramRun;

std::string picture_crc(const std::vector<uint8_t>& picture) {
    return capture::crc32_text(
        capture::video_crc32(ScreenView{platform::video_mode::graphics_320x200, picture.data(), nullptr}));
}

std::string faded_dac_crc(uint8_t level) {
    Palette palette = default_vga_palette();
    for (int entry = 0; entry < 255; ++entry) palette[entry] = {level, level, level};
    return capture::crc32_text(capture::dac_crc32(palette));
}

// Refresh n of the run (n from 1).
const nlohmann::json& refresh(const std::vector<nlohmann::json>& refreshes, int n) { return refreshes.at(n - 1); }

TEST(IntroScreens, TitleFlightFadeAndClosingScreenFollowEachOtherRefreshByRefresh) {
    const ProgramRun run = test_support::run_program(INTRO_BINARY, {"--headless"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const auto refreshes = run.events("refresh");
    // 500 title, 1000 passes of the flight, 60 fade steps of 2, 500 closing.
    ASSERT_EQ(refreshes.size(), 2120u);
    const std::string title = picture_crc(still_screen_picture(test_support::title_texts));
    const std::string closing = picture_crc(still_screen_picture(test_support::closing_texts));
    const std::string default_dac = capture::crc32_text(capture::dac_crc32(default_vga_palette()));

    for (int n = 1; n <= 500; ++n) {
        ASSERT_EQ(refresh(refreshes, n).at("video_crc32"), title) << n;
        ASSERT_EQ(refresh(refreshes, n).at("dac_crc32"), default_dac) << n;
    }
    // Pass 1 starts at refresh 501 and its first present replaces the title.
    for (int n = 502; n <= 1500; ++n) {
        ASSERT_NE(refresh(refreshes, n).at("video_crc32"), title) << n;
        ASSERT_EQ(refresh(refreshes, n).at("dac_crc32"), default_dac) << n;
    }
    // The fade: refreshes 1501 to 1620. Each step waits two retraces, then writes, so
    // level s shows at refreshes 1503 + 2s and 1504 + 2s; level 59 is written after the
    // last of them, and the closing screen's mode set follows at once.
    const auto last_flight_picture = refresh(refreshes, 1501).at("video_crc32");
    for (int n = 1501; n <= 1620; ++n) ASSERT_EQ(refresh(refreshes, n).at("video_crc32"), last_flight_picture) << n;
    EXPECT_EQ(refresh(refreshes, 1501).at("dac_crc32"), default_dac);
    EXPECT_EQ(refresh(refreshes, 1502).at("dac_crc32"), default_dac);
    for (uint8_t s = 0; s < 59; ++s) {
        ASSERT_EQ(refresh(refreshes, 1503 + 2 * s).at("dac_crc32"), faded_dac_crc(s)) << "step " << int{s};
        ASSERT_EQ(refresh(refreshes, 1504 + 2 * s).at("dac_crc32"), faded_dac_crc(s)) << "step " << int{s};
    }
    for (int n = 1621; n <= 2120; ++n) {
        ASSERT_EQ(refresh(refreshes, n).at("video_crc32"), closing) << n;
        ASSERT_EQ(refresh(refreshes, n).at("dac_crc32"), default_dac) << n;
    }

    // Text mode right after the closing hold, with no further retrace.
    const auto& exit = run.last();
    EXPECT_EQ(exit.at("event"), "exit");
    EXPECT_EQ(exit.at("mode"), "0x03");
    EXPECT_EQ(exit.at("t"), refresh(refreshes, 2120).at("t"));
    // The music timer, once installed, is left at divisor 59659.
    if (!run.events("tick").empty()) {
        EXPECT_EQ(exit.at("timer_divisor"), 59659);
    }
}

}  // namespace
