// The packer's codec (tools/pack): every image comes back byte for byte, at the
// edges a packer meets (nothing, one byte, noise, long runs, calls at the image's
// end), and a packed form cut short is reported rather than read past.

#include "tools/pack/com_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tools::pack;

std::vector<uint8_t> noise(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

std::vector<uint8_t> runs() {
    std::vector<uint8_t> bytes(3000, 0);
    bytes.insert(bytes.end(), 2000, 0xFF);
    for (int i = 0; i < 500; ++i) bytes.insert(bytes.end(), {0x66, 0x67});
    return bytes;
}

// Two calls to the target 0x0200, from 0x0100 and 0x0106, and one that ends the image.
std::vector<uint8_t> calls() {
    return {0x66, 0xE8, 0xFA, 0x00, 0x00, 0x00, 0x66, 0xE8, 0xF4, 0x00, 0x00,
            0x00, 0x90, 0x66, 0xE8, 0x34, 0x12, 0x00, 0x00, 0x66, 0xE8};
}

struct Case {
    std::string name;
    std::vector<uint8_t> image;
    size_t most_packed_bytes;
};

TEST(ComCodecTest, EveryImageComesBackExactly) {
    const std::vector<uint8_t> text(reinterpret_cast<const uint8_t*>("Not enough memory.\r\n$"),
                                    reinterpret_cast<const uint8_t*>("Not enough memory.\r\n$") + 21);
    const std::vector<Case> cases = {
        {"empty", {}, 4},
        {"one byte", {0x42}, 8},
        {"text", text, 28},
        {"noise", noise(2048, 7), 2048 + 128},  // incompressible: little beyond its size
        {"long runs", runs(), 40},
        {"calls", calls(), 32},
        {"one long run", std::vector<uint8_t>(max_image_bytes, 0x90), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> packed = compress(c.image);
        EXPECT_LE(packed.size(), c.most_packed_bytes);
        const Decoded decoded = decompress(packed, c.image.size());
        EXPECT_TRUE(decoded.ok);
        EXPECT_EQ(decoded.image, c.image);
        EXPECT_LE(decoded.lead, c.image.size() + 1);
    }
}

TEST(ComCodecTest, CallsToOneTargetBecomeTheSameBytesAndComeBack) {
    const std::vector<uint8_t> image = calls();
    const std::vector<uint8_t> targets = calls_to_targets(image);
    const std::vector<uint8_t> first(targets.begin(), targets.begin() + 6);
    const std::vector<uint8_t> second(targets.begin() + 6, targets.begin() + 12);
    EXPECT_EQ(first, (std::vector<uint8_t>{0x66, 0xE8, 0x00, 0x02, 0x00, 0x00}));
    EXPECT_EQ(second, first);
    // The third call's target, 0x1234 past 0x113; the one cut off by the end stays.
    EXPECT_EQ(targets[15], 0x47);
    EXPECT_EQ(targets[16], 0x13);
    EXPECT_EQ(targets_to_calls(targets), image);
}

TEST(ComCodecTest, APackedFormCutShortIsReported) {
    const std::vector<uint8_t> image = noise(1000, 3);
    std::vector<uint8_t> packed = compress(image);
    packed.resize(packed.size() / 2);
    EXPECT_FALSE(decompress(packed, image.size()).ok);
}

}  // namespace
