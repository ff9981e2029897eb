// The window's pure pieces: where the picture goes and how it is scaled, the set-1 scan
// codes of the host's keys, and which refreshes a display shows when.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <vector>

#include "platform/window/frame_pacing.h"
#include "platform/window/scan_codes.h"
#include "platform/window/window_scaling.h"

namespace {

using namespace platform::pc;

TEST(PictureLayout, TheLargestCentred4By3AreaAndTheWholeNumberEnlargementBelowIt) {
    struct Case {
        int width, height;
        window::PixelRect picture;
        int prescale_width, prescale_height;
    };
    const Case cases[] = {
        {1280, 960, {0, 0, 1280, 960}, 1280, 800},       // the default window: 4 across, 4.8 down
        {1920, 1080, {240, 0, 1440, 1080}, 1280, 1000},  // pillarboxed
        {800, 1000, {0, 200, 800, 600}, 640, 600},       // letterboxed
        {640, 480, {0, 0, 640, 480}, 640, 400},
        {321, 240, {0, 0, 320, 240}, 320, 200},  // an odd pixel over goes to the border
        {200, 150, {0, 0, 200, 150}, 320, 200},  // smaller than the picture: enlarged by 1
    };
    for (const Case& c : cases) {
        const window::PictureLayout layout = window::layout_picture(c.width, c.height);
        EXPECT_EQ(layout.picture, c.picture) << c.width << "x" << c.height;
        EXPECT_EQ(layout.prescale_width, c.prescale_width) << c.width << "x" << c.height;
        EXPECT_EQ(layout.prescale_height, c.prescale_height) << c.width << "x" << c.height;
    }
}

TEST(ScaleTaps, AWholeNumberFactorIsPureNearestNeighbour) {
    const auto taps = window::scale_taps(320, 1280, 1280);
    for (int x = 0; x < 1280; ++x) EXPECT_EQ(taps[x], (window::ScaleTap{static_cast<uint16_t>(x / 4), 0})) << x;
}

// 200 rows to 960: every source row covers 4.8 output rows, and only the rows across a
// seam between two source rows are blended, so no row is doubled where others are not.
TEST(ScaleTaps, TheLinearRestBlendsOnlyAtSeamsAndSharesTheRowsOutEvenly) {
    const auto taps = window::scale_taps(200, 800, 960);
    std::map<int, int> pure_rows;
    for (int y = 0; y < 960; ++y) {
        const window::ScaleTap tap = taps[y];
        const double centre = (y + 0.5) * 200 / 960;  // in source rows
        if (tap.weight == 0) {
            EXPECT_EQ(tap.first, static_cast<int>(centre)) << y;
            ++pure_rows[tap.first];
        } else {
            // Within one output row of the seam below source row `first`.
            EXPECT_NEAR(centre, tap.first + 1, 200.0 / 960) << y;
            EXPECT_LT(tap.weight, 256);
        }
    }
    ASSERT_EQ(pure_rows.size(), 200u);
    for (const auto& [row, count] : pure_rows) {
        EXPECT_GE(count, 3) << row;
        EXPECT_LE(count, 4) << row;
    }
}

// Sizes that take each way across: whole numbers 4 and 3 (no seams), 8 (past the
// unrolled ones), and a linear rest with seams.
TEST(SharpScaler, CopiesSourcePixelsAwayFromSeamsAndBlendsNeighboursAtThem) {
    // Neighbouring pixels of different indices; the red of each index follows its row,
    // the green its column, so that a blend across both stays between two pixels.
    std::vector<uint8_t> pixels(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) pixels[y * 320 + x] = static_cast<uint8_t>((y % 16) << 4 | x % 16);
    std::array<uint32_t, 256> colours{};
    for (uint32_t i = 0; i < 256; ++i) colours[i] = 0xFF000000u | (i >> 4) * 17 << 16 | (i & 15) * 17 << 8;
    auto source = [&](int x, int y) { return colours[pixels[y * 320 + x]]; };
    for (const auto& [width, height] :
         {std::pair{1280, 960}, std::pair{960, 720}, std::pair{2560, 1920}, std::pair{1440, 1080}}) {
        const window::PictureLayout layout = window::layout_picture(width, height);
        window::SharpScaler scaler;
        scaler.set_layout(layout);
        const size_t pitch = static_cast<size_t>(width) + 7;  // wider than the picture, as a surface may be
        std::vector<uint32_t> out(pitch * height, 0x12345678u);
        scaler.scale(pixels.data(), colours, out.data(), pitch);
        const auto columns = window::scale_taps(320, layout.prescale_width, layout.picture.width);
        const auto rows = window::scale_taps(200, layout.prescale_height, layout.picture.height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint32_t got = out[y * pitch + x];
                const uint32_t top_left = source(columns[x].first, rows[y].first);
                if (rows[y].weight == 0 && columns[x].weight == 0) {
                    ASSERT_EQ(got, top_left) << width << ": " << x << "," << y;
                    continue;
                }
                // A blend lies between the source pixels beside the seam, channel by channel.
                const uint32_t bottom_right =
                    source(columns[x].first + (columns[x].weight ? 1 : 0), rows[y].first + (rows[y].weight ? 1 : 0));
                for (int shift : {8, 16}) {
                    const uint32_t a = (top_left >> shift) & 0xFF, b = (bottom_right >> shift) & 0xFF;
                    const uint32_t g = (got >> shift) & 0xFF;
                    ASSERT_GE(g, std::min(a, b)) << width << ": " << x << "," << y;
                    ASSERT_LE(g, std::max(a, b)) << width << ": " << x << "," << y;
                }
            }
        for (int y = 0; y < height; ++y)  // nothing written past the picture's width
            for (size_t x = width; x < pitch; ++x) ASSERT_EQ(out[y * pitch + x], 0x12345678u);
    }
}

TEST(ScanCodes, HostKeysGiveTheirSet1MakeCodes) {
    struct Case {
        uint32_t usage;
        Set1Key key;
    };
    const Case cases[] = {
        {0x29, {0x01, false}},  // Esc
        {0x04, {0x1E, false}},  // A
        {0x1D, {0x2C, false}},  // Z
        {0x1E, {0x02, false}},  // 1
        {0x27, {0x0B, false}},  // 0
        {0x28, {0x1C, false}},  // Enter
        {0x2C, {0x39, false}},  // Space
        {0x3A, {0x3B, false}},  // F1
        {0x43, {0x44, false}},  // F10
        {0x44, {0x57, false}},  // F11
        {0x45, {0x58, false}},  // F12
        {0x52, {0x48, true}},   // Up
        {0x50, {0x4B, true}},   // Left
        {0x58, {0x1C, true}},   // keypad Enter
        {0x5F, {0x47, false}},  // keypad 7
        {0xE0, {0x1D, false}},  // left Ctrl
        {0xE4, {0x1D, true}},   // right Ctrl
        {0xE6, {0x38, true}},   // right Alt
    };
    for (const Case& c : cases) EXPECT_EQ(window::set1_key(c.usage), c.key) << std::hex << c.usage;
    for (uint32_t none : {0x00u, 0x48u, 0x66u, 0xE8u, 0x10000u})
        EXPECT_FALSE(window::set1_key(none)) << std::hex << none;
}

TEST(ScanCodes, NoTwoKeysShareACodeButTheTwoBackslashes) {
    std::map<std::pair<bool, uint8_t>, std::vector<uint32_t>> keys_of;
    for (uint32_t usage = 0; usage < 0x100; ++usage)
        if (const auto key = window::set1_key(usage)) {
            EXPECT_LT(key->make, 0x80) << std::hex << usage;
            keys_of[{key->extended, key->make}].push_back(usage);
        }
    for (const auto& [code, usages] : keys_of) {
        if (usages.size() > 1) {
            EXPECT_EQ(usages, (std::vector<uint32_t>{0x31, 0x32})) << std::hex << int(code.second);
        }
    }
    EXPECT_EQ(keys_of.size(), 104u);
}

TEST(FramePacing, VirtualTimeMapsOntoTheWallClockExactly) {
    EXPECT_EQ(window::wall_offset(units_per_second), std::chrono::seconds(1));
    EXPECT_EQ(window::wall_offset(retrace_start(2928)).count(), 41'777'064'548);  // trails' last refresh
}

// Over 1000 seconds: a display at least as fast as the machine shows every refresh; a
// slower one drops refreshes evenly, never two in a row; 0 stands for an unknown or
// variable rate and shows every refresh.
TEST(FramePacing, ADisplayOfAnotherRateDropsRefreshesEvenly) {
    const int64_t refreshes = 70086;
    struct Case {
        int display_hz;
        int64_t shown_at_least, shown_at_most;
    };
    for (const Case& c : {Case{0, refreshes, refreshes}, Case{144, refreshes, refreshes},
                          Case{75, refreshes, refreshes}, Case{70, 69999, 70001}, Case{60, 59999, 60001}}) {
        int64_t shown = 0, dropped_in_a_row = 0, most_dropped_in_a_row = 0;
        for (int64_t n = 1; n <= refreshes; ++n) {
            if (window::display_shows_refresh(n, c.display_hz)) {
                ++shown;
                dropped_in_a_row = 0;
            } else {
                most_dropped_in_a_row = std::max(most_dropped_in_a_row, ++dropped_in_a_row);
            }
        }
        EXPECT_GE(shown, c.shown_at_least) << c.display_hz;
        EXPECT_LE(shown, c.shown_at_most) << c.display_hz;
        EXPECT_LE(most_dropped_in_a_row, 1) << c.display_hz;
    }
}

}  // namespace
