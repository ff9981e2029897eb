// Real arithmetic without an x87, for a program compiled with -msoft-float (flag,
// whose only real arithmetic is its start-up wave table): the double operations the
// compiler calls, and sine and rounding half away from zero. A double is taken apart
// into sign, a 64-bit mantissa with its top bit set and a binary exponent; results are
// rounded to nearest. Sine works in 64-bit fixed point. Subnormals, infinities and NaNs
// never occur in the tables and are not handled.

#include <bit>
#include <cstdint>

namespace {

struct Unpacked {
    bool negative = false;
    int32_t exponent = 0;  // value = mantissa × 2^exponent
    uint64_t mantissa = 0;
};

Unpacked unpack(double x) {
    const auto bits = std::bit_cast<uint64_t>(x);
    const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
    Unpacked u;
    u.negative = (bits >> 63) != 0;
    if (biased == 0) return u;  // zero
    u.mantissa = ((bits & 0xFFFFFFFFFFFFFull) | 1ull << 52) << 11;
    u.exponent = biased - 1075 - 11;
    return u;
}

double pack(bool negative, uint64_t mantissa, int32_t exponent) {
    const uint64_t sign = negative ? 1ull << 63 : 0;
    if (mantissa == 0) return std::bit_cast<double>(sign);
    while ((mantissa >> 63) == 0) {
        mantissa <<= 1;
        --exponent;
    }
    uint64_t kept = mantissa >> 11;
    if (mantissa & (1ull << 10)) {
        ++kept;
        if (kept >> 53) {
            kept >>= 1;
            ++exponent;
        }
    }
    const int32_t biased = exponent + 11 + 1075;
    if (biased <= 0) return std::bit_cast<double>(sign);
    return std::bit_cast<double>(sign | static_cast<uint64_t>(biased) << 52 | (kept & 0xFFFFFFFFFFFFFull));
}

// The 128-bit product of two 64-bit numbers, as high and low halves.
void multiply(uint64_t a, uint64_t b, uint64_t& high, uint64_t& low) {
    const uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    low = (middle << 32) | (p00 & 0xFFFFFFFF);
    high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// Fixed point with 60 fraction bits.
constexpr int fraction_bits = 60;
constexpr uint64_t pi_fixed = 3622009729038561421ull;  // π × 2^60

uint64_t fixed_multiply(uint64_t a, uint64_t b) {
    uint64_t high, low;
    multiply(a, b, high, low);
    return high << (64 - fraction_bits) | low >> fraction_bits;
}

// x ≥ 0 as fixed point; the start-up angles stay below 4π, well inside its range of 8.
uint64_t to_fixed(const Unpacked& u) {
    const int32_t shift = u.exponent + fraction_bits;
    if (u.mantissa == 0 || shift <= -64) return 0;
    return shift >= 0 ? u.mantissa << shift : u.mantissa >> -shift;
}

}  // namespace

extern "C" {

double __muldf3(double a, double b) {
    const Unpacked x = unpack(a), y = unpack(b);
    uint64_t high, low;
    multiply(x.mantissa, y.mantissa, high, low);
    return pack(x.negative != y.negative, high, x.exponent + y.exponent + 64);
}

// Long division of the mantissas, one quotient bit a step, 64 bits.
double __divdf3(double a, double b) {
    const Unpacked x = unpack(a), y = unpack(b);
    uint64_t rest = x.mantissa >> 1;
    const uint64_t divisor = y.mantissa >> 1;
    uint64_t quotient = 0;
    for (int bit = 0; bit < 64; ++bit) {
        quotient <<= 1;
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= 1;
        }
        rest <<= 1;
    }
    return pack(x.negative != y.negative, quotient, x.exponent - y.exponent - 63);
}

double __floatunsidf(uint32_t value) { return pack(false, value, 0); }

double __floatsidf(int32_t value) {
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return pack(value < 0, magnitude, 0);
}

// Reduced to [0, π/2] by the sine's symmetries, then its Taylor series to the 21st
// power, whose remainder is below 10^-17 there.
double sin(double angle) {
    const Unpacked u = unpack(angle);
    bool negative = u.negative;
    uint64_t x = to_fixed(u);
    while (x >= 2 * pi_fixed) x -= 2 * pi_fixed;
    if (x >= pi_fixed) {
        x -= pi_fixed;
        negative = !negative;
    }
    if (x > pi_fixed / 2) x = pi_fixed - x;
    const uint64_t square = fixed_multiply(x, x);
    uint64_t term = x;
    uint64_t sum = x;
    for (uint32_t k = 1; k <= 10; ++k) {
        term = fixed_multiply(term, square) / ((2 * k) * (2 * k + 1));
        sum = (k % 2 == 1) ? sum - term : sum + term;
    }
    return pack(negative, sum, -fraction_bits);
}

long lround(double value) {
    const Unpacked u = unpack(value);
    const int32_t shift = -u.exponent;
    uint64_t whole = 0;
    if (shift <= 0) {
        whole = u.mantissa << -shift;
    } else if (shift <= 64) {
        const uint64_t half = (u.mantissa >> (shift - 1)) & 1;  // the bit worth one half
        whole = (shift == 64 ? 0 : u.mantissa >> shift) + half;
    }
    const auto magnitude = static_cast<long>(whole);
    return u.negative ? -magnitude : magnitude;
}

}  // extern "C"
