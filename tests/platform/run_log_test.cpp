// The run log's video CRC, reused for a picture that did not change: it must equal the
// CRC computed in full, however pictures repeat, change back or change by one byte.

#include <gtest/gtest.h>

#include <vector>

#include "platform/capture/run_log.h"

namespace {

using namespace platform::host;
using platform::frame_bytes;

TEST(VideoCrcCache, EveryRefreshGetsTheCrcOfItsOwnPicture) {
    std::vector<uint8_t> a(frame_bytes, 1), b = a, c = a;
    b[frame_bytes - 1] = 2;  // differs in the last byte only
    c[0] = 3;
    // Long still stretches, one-refresh changes, changes back, on and off the probe.
    std::vector<const std::vector<uint8_t>*> pictures;
    for (int i = 0; i < 20; ++i) pictures.push_back(&a);
    for (const auto* p : {&b, &a, &a, &c, &c, &c, &b, &b, &a, &c, &a, &a, &a, &a, &a, &a, &a, &a, &b}) pictures.push_back(p);
    for (int i = 0; i < 9; ++i) pictures.push_back(i % 2 ? &a : &b);
    std::vector<uint8_t> changing = a;  // the same memory, changed in place
    VideoCrcCache cache;
    for (size_t n = 0; n < pictures.size(); ++n) {
        changing = *pictures[n];
        const ScreenView screen{platform::video_mode::graphics_320x200, changing.data(), nullptr};
        ASSERT_EQ(cache.crc_of(screen), video_crc32(screen)) << "refresh " << n;
    }
}

}  // namespace
