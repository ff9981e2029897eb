#include "platform/capture/crc32.h"

#include <libdeflate.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::pc::capture {
namespace {

#if defined(__x86_64__)

// x^power mod P, P the CRC's polynomial x^32 + ... + 1 (0x104C11DB7), as 32 bits.
constexpr uint32_t x_power_mod_p(unsigned power) {
    uint64_t remainder = 1;
    for (unsigned i = 0; i < power; ++i) {
        remainder <<= 1;
        if (remainder & 0x100000000u) remainder ^= 0x104C11DB7u;
    }
    return static_cast<uint32_t>(remainder);
}

// The same bit-reflected, as the CRC's bytes hold it, and one place up: a carry-less
// product of two reflected 64-bit numbers comes out one place low.
constexpr uint64_t reflected_multiplier(unsigned power) {
    const uint32_t value = x_power_mod_p(power);
    uint64_t reflected = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (value >> bit & 1) reflected |= uint64_t{1} << (31 - bit);
    return reflected << 1;
}

// Folding: a 16-byte block followed by distance bits of data has the CRC remainder of
// its low half times x^(distance + 32) plus its high half times x^(distance - 32), added
// to the data. So any length folds, block by block, into one 16-byte block with the
// same CRC, with 8 independent 32-byte lanes to keep the multipliers busy.
constexpr size_t lanes = 8;
constexpr size_t lane_bytes = 32;
constexpr size_t step_bytes = lanes * lane_bytes;
constexpr long long fold_low(unsigned distance_bits) {
    return static_cast<long long>(reflected_multiplier(distance_bits + 32));
}
constexpr long long fold_high(unsigned distance_bits) {
    return static_cast<long long>(reflected_multiplier(distance_bits - 32));
}

#define PC_CLMUL_TARGET __attribute__((target("avx2,pclmul,vpclmulqdq")))

PC_CLMUL_TARGET __m256i load(const uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

PC_CLMUL_TARGET __m256i fold(__m256i lane, __m256i multipliers, __m256i data) {
    const __m256i low = _mm256_clmulepi64_epi128(lane, multipliers, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(lane, multipliers, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), data);
}

// The multipliers, worked out at compile time: for a lane over a whole step, over one
// lane, and over half a lane.
constexpr long long step_low = fold_low(8 * step_bytes), step_high = fold_high(8 * step_bytes);
constexpr long long lane_low = fold_low(8 * lane_bytes), lane_high = fold_high(8 * lane_bytes);
constexpr long long half_low = fold_low(128), half_high = fold_high(128);

PC_CLMUL_TARGET uint32_t folded_crc32(const uint8_t* data, size_t bytes) {
    const __m256i step = _mm256_set_epi64x(step_high, step_low, step_high, step_low);
    const __m256i next_lane = _mm256_set_epi64x(lane_high, lane_low, lane_high, lane_low);
    __m256i lane[lanes];
    for (size_t i = 0; i < lanes; ++i) lane[i] = load(data + i * lane_bytes);
    // The register starts inverted: the same as inverting the first 4 bytes.
    lane[0] = _mm256_xor_si256(lane[0], _mm256_set_epi32(0, 0, 0, 0, 0, 0, 0, -1));
    size_t done = step_bytes;
    for (; done + step_bytes <= bytes; done += step_bytes)
        for (size_t i = 0; i < lanes; ++i) lane[i] = fold(lane[i], step, load(data + done + i * lane_bytes));
    for (size_t i = 1; i < lanes; ++i) lane[i] = fold(lane[i - 1], next_lane, lane[i]);
    const __m128i first = _mm256_castsi256_si128(lane[lanes - 1]);
    const __m128i second = _mm256_extracti128_si256(lane[lanes - 1], 1);
    const __m128i half_lane = _mm_set_epi64x(half_high, half_low);
    const __m128i block = _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(first, half_lane, 0x00), _mm_clmulepi64_si128(first, half_lane, 0x11)),
        second);
    uint8_t folded[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(folded), block);
    // The block's CRC from a register of 0 (libdeflate's start of ~0 inverted), then the rest.
    const uint32_t crc = libdeflate_crc32(0xFFFFFFFFu, folded, sizeof folded);
    return libdeflate_crc32(crc, data + done, bytes - done);
}

bool has_wide_clmul() {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
    return supported;
}

#endif

}  // namespace

uint32_t crc32_of(const void* data, size_t bytes) {
    const auto* at = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    if (bytes >= step_bytes && has_wide_clmul()) return folded_crc32(at, bytes);
#endif
    return libdeflate_crc32(0, at, bytes);
}

}  // namespace platform::pc::capture
