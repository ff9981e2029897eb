// The front ends' shared core: the screens they hold until their moment and the colours
// they show them in.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/front_end/held_pictures.h"

namespace {

using namespace platform;
using namespace platform::pc;

uint32_t rgb(uint8_t red, uint8_t green, uint8_t blue) { return uint32_t{red} << 16 | uint32_t{green} << 8 | blue; }

// Each picture is a copy of the screen when it was held; the newest of those taken is
// given, the rest go back to be used again, and the end's picture says so.
TEST(HeldPictures, KeepCopiesAndGiveTheNewestOfThoseDone) {
    std::vector<uint8_t> video(frame_bytes, 1);
    Palette dac{};
    const ScreenView graphics{video_mode::graphics_320x200, video.data(), &dac};
    front_end::HeldPictures held;
    for (int64_t n = 1; n <= 3; ++n) {
        video[0] = static_cast<uint8_t>(n);
        held.hold_refresh({n, refresh_period * n, graphics});
    }
    held.hold_end(3, {refresh_period * 3, 0, {video_mode::text_80x25, video.data(), &dac}, 65536});
    ASSERT_EQ(held.size(), 4u);
    auto second = held.take_newest_of(2);
    EXPECT_EQ(second->n, 2);
    EXPECT_EQ(second->pixels[0], 2);
    EXPECT_FALSE(second->at_end);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].n, 3);
    EXPECT_EQ(held[0].pixels[0], 3);
    held.reuse(std::move(second));
    auto end = held.take_newest_of(2);
    EXPECT_TRUE(end->at_end);
    EXPECT_FALSE(end->graphics);
    EXPECT_EQ(end->n, 3);
    EXPECT_EQ(held.size(), 0u);
}

TEST(HeldPictures, ColoursAreTheWidenedDacLevelsAndTextModeIsBlack) {
    front_end::Picture picture;
    picture.graphics = true;
    picture.dac[7] = {63, 32, 1};
    EXPECT_EQ(front_end::picture_colours(picture, rgb)[7], rgb(255, 130, 4));
    EXPECT_EQ(front_end::picture_colours(picture, rgb)[0], rgb(0, 0, 0));
    picture.graphics = false;
    for (uint32_t colour : front_end::picture_colours(
             picture, [](uint8_t r, uint8_t g, uint8_t b) { return 0xFF000000u | rgb(r, g, b); }))
        ASSERT_EQ(colour, 0xFF000000u);
}

}  // namespace
