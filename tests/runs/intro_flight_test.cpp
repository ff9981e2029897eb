// A whole headless run of intro, seen through the refresh records of its flight: pass 1
// presents the untouched back buffer, each later pass the picture of the pass before,
// and the pictures are those the flight's parts compute, bit for bit.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "platform/capture/run_log.h"
#include "tests/support/program_run.h"

namespace {

using namespace platform::pc;

std::string black_picture_crc() {
    const std::vector<uint8_t> black(platform::frame_bytes, 0);
    return capture::crc32_text(
        capture::video_crc32(ScreenView{platform::video_mode::graphics_320x200, black.data(), nullptr}));
}

// CRC-32s of pictures of the flight, the picture of pass k showing at refresh first + k:
// the camera at rest (1), its first three moving passes (10 to 12), the last pass before
// the field scrolls (150), the first after (151), and the last picture shown (999).
const std::pair<int, const char*> reference_pictures[] = {
    {1, "a0db7e98"},   {10, "1b26e253"},  {11, "5211bce2"},  {12, "b4e2b306"},
    {150, "adb47ac1"}, {151, "39300908"}, {600, "c31565cf"}, {999, "5f67f9d4"},
};

TEST(IntroFlight, EachRefreshShowsThePictureOfThePassBeforeTheOneItStarts) {
    const test_support::ProgramRun run = test_support::run_program(INTRO_BINARY, {"--headless"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const auto refreshes = run.events("refresh");
    auto crc_at = [&](size_t index) { return refreshes.at(index).at("video_crc32").get<std::string>(); };

    // Whatever comes before the flight holds its picture until pass 1's present, which
    // shows the back buffer as the loop found it: all black.
    size_t first = 0;
    while (first < refreshes.size() && crc_at(first) == crc_at(0)) ++first;
    ASSERT_LT(first + 1003, refreshes.size());
    EXPECT_EQ(crc_at(first), black_picture_crc());
    auto picture = [&](int pass) { return crc_at(first + static_cast<size_t>(pass)); };

    for (const auto& [pass, crc] : reference_pictures) EXPECT_EQ(picture(pass), crc) << "pass " << pass;
    // The camera rests for nine passes, then moves in every pass.
    for (int pass = 2; pass <= 9; ++pass) EXPECT_EQ(picture(pass), picture(1)) << pass;
    EXPECT_NE(picture(10), picture(9));
    std::set<std::string> distinct;
    for (int pass = 1; pass <= 999; ++pass) {
        ASSERT_NE(picture(pass), black_picture_crc()) << pass;
        distinct.insert(picture(pass));
    }
    EXPECT_EQ(distinct.size(), 990u);  // passes 1 to 9 alike, and 29 like 28
    // The 1000th picture is never shown: the fade that follows keeps the 999th.
    EXPECT_EQ(picture(1000), picture(999));
    EXPECT_EQ(picture(1002), picture(999));
    // The flight draws in the default palette that the mode set loaded.
    for (int pass = 0; pass <= 1000; ++pass)
        ASSERT_EQ(refreshes.at(first + static_cast<size_t>(pass)).at("dac_crc32"),
                  capture::crc32_text(capture::dac_crc32(default_vga_palette())));
}

}  // namespace
