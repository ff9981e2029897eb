// The --png capture: the picture of its refresh as an indexed 320 × 200 PNG, each pixel
// its palette index, the palette the DAC's entries in order with red, green and blue
// widened to 8 bits, and the 5:6 pixel aspect in its pHYs chunk.

#include "platform/capture/png_capture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/support/process.h"

namespace {

using namespace platform::pc;
using platform::frame_height;
using platform::frame_width;

struct PngFile {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = -1;
    std::vector<png_color> palette;
    png_uint_32 x_per_unit = 0, y_per_unit = 0;
    int unit = -1;
    std::vector<uint8_t> pixels;
};

// Every chunk the capture writes, read back with libpng; false where libpng refuses it.
bool read_png(const std::string& path, PngFile& png_file) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    png_get_IHDR(png, info, &png_file.width, &png_file.height, &png_file.bit_depth, &png_file.colour_type, nullptr,
                 nullptr, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count)) png_file.palette.assign(colours, colours + count);
    png_get_pHYs(png, info, &png_file.x_per_unit, &png_file.y_per_unit, &png_file.unit);
    png_file.pixels.resize(size_t{png_file.width} * png_file.height);
    for (png_uint_32 y = 0; y < png_file.height; ++y) png_read_row(png, &png_file.pixels[y * png_file.width], nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

int widened(uint8_t level) { return level * 4 + level / 16; }

TEST(PngCapture, ThePictureOfItsRefreshIsIndexedWithTheDacsColoursInOrder) {
    const std::string dir = test_support::make_temp_dir();
    const std::string path = dir + "/picture.png";
    // Three parts that differ, so that a colour given in another order, or another
    // entry's, shows.
    Palette dac{};
    for (int i = 0; i < 256; ++i)
        dac[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i >> 2) ^ 42),
                  static_cast<uint8_t>(63 - (i & 63))};
    std::vector<uint8_t> video(platform::frame_bytes), other(platform::frame_bytes, 9);
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) video[y * frame_width + x] = static_cast<uint8_t>(x + 3 * y);

    capture::PngCapture capture({2, path});
    capture.on_refresh({1, 0, {platform::video_mode::graphics_320x200, other.data(), &dac}});
    capture.on_refresh({2, 0, {platform::video_mode::graphics_320x200, video.data(), &dac}});
    capture.on_refresh({3, 0, {platform::video_mode::graphics_320x200, other.data(), &dac}});
    capture.finish();

    PngFile png;
    ASSERT_TRUE(read_png(path, png));
    EXPECT_EQ(png.width, 320u);
    EXPECT_EQ(png.height, 200u);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.pixels, video);
    ASSERT_EQ(png.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(png.palette[i].red, widened(dac[i].red));
        EXPECT_EQ(png.palette[i].green, widened(dac[i].green));
        EXPECT_EQ(png.palette[i].blue, widened(dac[i].blue));
    }
    EXPECT_EQ(png.palette[63].red, 255);  // 63 widens to the full 255
    // Each pixel 1.2 times as high as wide: 6 across to 5 down, in no unit.
    EXPECT_EQ(png.x_per_unit, 6u);
    EXPECT_EQ(png.y_per_unit, 5u);
    EXPECT_EQ(png.unit, PNG_RESOLUTION_UNKNOWN);
    std::filesystem::remove_all(dir);
}

}  // namespace
