// The run log's CRCs: the folded CRC-32 gives zlib's values for every length and
// alignment, the DAC's is zlib's over its entries' red, green and blue bytes, and the
// video CRC reused for a picture that did not change equals the CRC computed in full,
// however pictures repeat, change back or change by one byte.

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

#include "platform/capture/crc32.h"
#include "platform/capture/run_log.h"
#include "platform/machine/default_palette.h"

namespace {

using namespace platform::pc;
using platform::frame_bytes;

TEST(Crc32, GivesZlibsValuesForEveryLengthAndAlignment) {
    std::mt19937 random(12);
    std::vector<uint8_t> bytes(frame_bytes + 64);
    for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
    auto zlib_crc = [](const uint8_t* data, size_t size) {
        return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
    };
    for (size_t size = 0; size <= 1100; ++size)
        for (size_t offset : {0, 1, 7, 31})
            ASSERT_EQ(capture::crc32_of(bytes.data() + offset, size), zlib_crc(bytes.data() + offset, size)) << size;
    for (size_t size : {size_t{frame_bytes} - 1, size_t{frame_bytes}, size_t{frame_bytes} + 63})
        ASSERT_EQ(capture::crc32_of(bytes.data(), size), zlib_crc(bytes.data(), size)) << size;
    const std::vector<uint8_t> zeros(frame_bytes, 0), ones(frame_bytes, 0xFF);
    EXPECT_EQ(capture::crc32_of(zeros.data(), zeros.size()), zlib_crc(zeros.data(), zeros.size()));
    EXPECT_EQ(capture::crc32_of(ones.data(), ones.size()), zlib_crc(ones.data(), ones.size()));
}

uint32_t zlib_crc(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(DacCrc32, IsZlibsCrcOfEachEntrysRedGreenAndBlueInEntryOrder) {
    // Three parts that differ in every entry, so that a byte of the wrong part, or of
    // the wrong entry, changes the CRC.
    Palette dac{};
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 256; ++i) {
        dac[i] = {static_cast<uint8_t>(i & 63), static_cast<uint8_t>((i * 5 + 17) & 63),
                  static_cast<uint8_t>(63 - (i * 3 & 63))};
        bytes.insert(bytes.end(), {dac[i].red, dac[i].green, dac[i].blue});
    }
    EXPECT_EQ(capture::dac_crc32(dac), zlib_crc(bytes));
    // The default palette, which every mode set loads: zlib's crc32 of its 768 bytes.
    EXPECT_EQ(capture::crc32_text(capture::dac_crc32(default_vga_palette())), "ff44cf88");
}

TEST(VideoCrcCache, EveryRefreshGetsTheCrcOfItsOwnPicture) {
    std::vector<uint8_t> a(frame_bytes, 1), b = a, c = a;
    b[frame_bytes - 1] = 2;  // differs in the last byte only
    c[0] = 3;
    // Long still stretches, one-refresh changes, changes back, on and off the probe.
    std::vector<const std::vector<uint8_t>*> pictures(20, &a);
    for (const auto* p : {&b, &a, &a, &c, &c, &c, &b, &b, &a, &c, &a, &a, &a, &a, &a, &a, &a, &a, &b})
        pictures.push_back(p);
    for (int i = 0; i < 9; ++i) pictures.push_back(i % 2 ? &a : &b);
    std::vector<uint8_t> changing = a;  // the same memory, changed in place
    capture::VideoCrcCache cache;
    for (size_t n = 0; n < pictures.size(); ++n) {
        changing = *pictures[n];
        const ScreenView screen{platform::video_mode::graphics_320x200, changing.data(), nullptr};
        ASSERT_EQ(cache.crc_of(screen), capture::video_crc32(screen)) << "refresh " << n;
    }
}

}  // namespace
