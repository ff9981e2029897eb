// Whole headless runs of intro: the run log's shape, its repeatability, and Esc.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/support/program_run.h"
#include "tests/support/still_screen_picture.h"

namespace {

using test_support::ProgramRun;
using test_support::run_program;

constexpr double refresh_seconds = 359200.0 / 25175000.0;

// zlib's CRC-32 of a picture, as the run log writes it: 8 lowercase hex digits.
std::string picture_crc(const std::vector<uint8_t>& picture) {
    char text[9];
    std::snprintf(text, sizeof text, "%08lx", crc32(0, picture.data(), static_cast<uInt>(picture.size())));
    return text;
}

TEST(IntroRun, RefreshRecordsFollowTheRetraceClockAndTheExitRecordIsLast) {
    const ProgramRun run = run_program(INTRO_BINARY, {"--headless"});
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    const auto refreshes = run.events("refresh");
    ASSERT_GE(refreshes.size(), 1000u);
    auto is_crc_text = [](const nlohmann::json& value) {
        const std::string text = value.get<std::string>();
        return text.size() == 8 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
    };
    for (size_t i = 0; i < refreshes.size(); ++i) {
        const auto& r = refreshes[i];
        ASSERT_EQ(r.at("n"), i + 1);
        ASSERT_NEAR(r.at("t").get<double>(), static_cast<double>(i + 1) * refresh_seconds, 1e-9);
        // From the mode set before the title to the closing screen's end, every retrace
        // finds mode 0x13.
        ASSERT_EQ(r.at("mode"), "0x13") << "refresh " << i + 1;
        ASSERT_TRUE(is_crc_text(r.at("video_crc32"))) << r.dump();
        ASSERT_TRUE(is_crc_text(r.at("dac_crc32"))) << r.dump();
    }
    // The first refresh shows the title and the last the closing screen, both in the
    // default palette (zlib's CRC-32 of its 768 bytes, red, green and blue of each entry).
    const std::string default_palette_crc = "ff44cf88";
    EXPECT_EQ(refreshes.front().at("video_crc32"), picture_crc(still_screen_picture(test_support::title_texts)));
    EXPECT_EQ(refreshes.front().at("dac_crc32"), default_palette_crc);
    EXPECT_EQ(refreshes.back().at("video_crc32"), picture_crc(still_screen_picture(test_support::closing_texts)));
    EXPECT_EQ(refreshes.back().at("dac_crc32"), default_palette_crc);

    const auto& exit = run.last();
    EXPECT_EQ(exit.at("event"), "exit");
    EXPECT_EQ(exit.at("code"), 0);
    EXPECT_EQ(exit.at("mode"), "0x03");
    EXPECT_FALSE(exit.contains("video_crc32"));
    EXPECT_FALSE(exit.contains("dac_crc32"));
    EXPECT_EQ(exit.at("timer_divisor"), 59659);
    EXPECT_EQ(exit.at("t"), refreshes.back().at("t"));  // ends without a further wait
}

TEST(IntroRun, TheLogIsIdenticalOnASecondRunAndOnlyEscEndsTheFlightEarly) {
    const ProgramRun first = run_program(INTRO_BINARY, {"--headless"});
    const ProgramRun second = run_program(INTRO_BINARY, {"--headless"});
    EXPECT_EQ(first.log, second.log);
    // A refresh well inside the flight, whatever comes before it: the fade and the
    // closing screen after the flight take 620 retraces.
    const auto total = static_cast<int64_t>(first.events("refresh").size());
    const std::string during_flight = std::to_string(total - 700);
    const ProgramRun released = run_program(INTRO_BINARY, {"--headless", "--press", during_flight + ":0x81"});
    EXPECT_EQ(released.log, first.log);
    // Esc ends the flight in the pass that its refresh starts, so what follows it (the
    // fade and the closing screen) is as long wherever in the flight it comes.
    auto refreshes_after_esc_at = [&](int64_t refresh) {
        const ProgramRun escaped =
            run_program(INTRO_BINARY, {"--headless", "--press", std::to_string(refresh) + ":0x01"});
        EXPECT_EQ(escaped.exit_status, 0);
        return static_cast<int64_t>(escaped.events("refresh").size()) - refresh;
    };
    const int64_t tail = refreshes_after_esc_at(total - 700);
    EXPECT_EQ(refreshes_after_esc_at(total - 900), tail);
    EXPECT_LT(tail, 700);
}

TEST(IntroRun, BadOptionsAndUnwritableCapturesFailBeforeAnythingRuns) {
    const ProgramRun bad = run_program(INTRO_BINARY, {"--frobnicate"}, false);
    EXPECT_EQ(bad.exit_status, 2);
    EXPECT_NE(bad.standard_error.find("--frobnicate"), std::string::npos);
    const ProgramRun unwritable =
        run_program(INTRO_BINARY, {"--headless", "--png", "3:/nonexistent-folder/x.png"}, false);
    EXPECT_EQ(unwritable.exit_status, 1);
    EXPECT_NE(unwritable.standard_error.find("/nonexistent-folder/x.png"), std::string::npos);
    // The captures opened before the failing one leave no file behind.
    const std::string dir = test_support::make_temp_dir();
    const ProgramRun late_failure = run_program(
        INTRO_BINARY,
        {"--headless", "--log", dir + "/run.jsonl", "--wav", dir + "/a.wav", "--png", "3:" + dir + "/no/x.png"}, false);
    EXPECT_EQ(late_failure.exit_status, 1);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
