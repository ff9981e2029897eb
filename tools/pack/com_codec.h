#pragma once
// The compression of a .COM image for its self-extracting form: LZ77 tokens coded bit
// by bit with adaptive binary probabilities and a range coder, in the format that the
// 16-bit decoder in unpack_stub.S reads. The image is parsed for the fewest coded bits,
// priced from the bit statistics of the previous parse.
//
// Before coding, each 32-bit near call's displacement is made its target's offset
// (calls_to_targets), so that calls to one function repeat; the decoder undoes that.
//
// The coded form, bit by bit while output remains (the decoder knows the image size):
//   match flag, in the context of whether the last token was a match
//   literal:  8 bits, a binary tree in the context of the top bits of the byte before
//   match:    after a literal, a flag for "the last distance again"; else the distance:
//             ((gamma - 1) << distance_low_bits | low bits) + 1, the low bits a binary
//             tree; then the length: gamma + 1
//   gamma:    a number n ≥ 1 below its top bit, each further bit as a "more" flag and the
//             bit, each with a context of its own by position
// Each probability is 12 bits, starts at one half and moves a 16th of the way to each
// bit seen.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tools::pack {

inline constexpr int probability_bits = 12;
inline constexpr int adaptation_shift = 4;
inline constexpr int literal_context_bits = 2;  // top bits of the previous byte
inline constexpr int distance_low_bits = 6;
inline constexpr int gamma_levels = 16;
inline constexpr size_t max_image_bytes = 0xFE00;
inline constexpr uint16_t load_offset = 0x100;  // where DOS loads a .COM image

// Word offsets of the contexts in the decoder's probability table.
namespace context {
inline constexpr uint16_t after_literal = 0;  // match flag
inline constexpr uint16_t after_match = 1;    // match flag
inline constexpr uint16_t repeat = 2;         // the last distance again
inline constexpr uint16_t length_gamma = 3;   // 2 × gamma_levels
inline constexpr uint16_t distance_gamma = length_gamma + 2 * gamma_levels;
// A tree's nodes are numbered so that every tree ends at 256: one of n bits starts at
// node 2^(8 - n).
inline constexpr uint16_t distance_tree = distance_gamma + 2 * gamma_levels;
inline constexpr uint16_t literal_tree = distance_tree + 256;  // 256 per context
inline constexpr uint16_t count = literal_tree + (256 << literal_context_bits);
}  // namespace context

// The image with the low word of each call's displacement made the target's offset
// (as loaded at load_offset), and back.
std::vector<uint8_t> calls_to_targets(std::span<const uint8_t> image);
std::vector<uint8_t> targets_to_calls(std::span<const uint8_t> image);

// The coded form of image; the previous byte of the first is taken as 0.
std::vector<uint8_t> compress(std::span<const uint8_t> image);

struct Decoded {
    std::vector<uint8_t> image;
    // The most output bytes written beyond input bytes read at any write: decoded in
    // place, the coded form must start that far past the output's start, and one more.
    size_t lead = 0;
    bool ok = false;  // false where the coded form ended before the image did
};

// Decodes size bytes exactly as the 16-bit decoder does.
Decoded decompress(std::span<const uint8_t> packed, size_t size);

}  // namespace tools::pack
