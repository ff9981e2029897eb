// The few library functions the compiled programs call: memory moves that the
// compiler emits for copies, zeroing and std::sort, and the 64-bit division that the
// 32-bit target has no instruction for.

#include <cstddef>
#include <cstdint>

extern "C" {

void* memset(void* destination, int value, std::size_t count) {
    auto* out = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(value);
    return destination;
}

void* memcpy(void* destination, const void* source, std::size_t count) {
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i) out[i] = in[i];
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
    auto* out = static_cast<unsigned char*>(destination);
    const auto* in = static_cast<const unsigned char*>(source);
    if (out <= in) {
        for (std::size_t i = 0; i < count; ++i) out[i] = in[i];
    } else {
        for (std::size_t i = count; i-- > 0;) out[i] = in[i];
    }
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t count) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (std::size_t i = 0; i < count; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// Unsigned 64-bit division by shift and subtract, one quotient bit a step.
uint64_t __udivmoddi4(uint64_t dividend, uint64_t divisor, uint64_t* remainder) {
    uint64_t quotient = 0;
    uint64_t rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = rest << 1 | ((dividend >> bit) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= uint64_t{1} << bit;
        }
    }
    if (remainder) *remainder = rest;
    return quotient;
}

uint64_t __udivdi3(uint64_t dividend, uint64_t divisor) { return __udivmoddi4(dividend, divisor, nullptr); }

uint64_t __umoddi3(uint64_t dividend, uint64_t divisor) {
    uint64_t rest;
    __udivmoddi4(dividend, divisor, &rest);
    return rest;
}

// Signed division truncates toward zero; the remainder takes the dividend's sign.
int64_t __divdi3(int64_t dividend, int64_t divisor) {
    const bool negative = (dividend < 0) != (divisor < 0);
    const uint64_t a = dividend < 0 ? uint64_t{0} - static_cast<uint64_t>(dividend) : static_cast<uint64_t>(dividend);
    const uint64_t b = divisor < 0 ? uint64_t{0} - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);
    const uint64_t q = __udivdi3(a, b);
    return static_cast<int64_t>(negative ? uint64_t{0} - q : q);
}

int64_t __moddi3(int64_t dividend, int64_t divisor) {
    const uint64_t a = dividend < 0 ? uint64_t{0} - static_cast<uint64_t>(dividend) : static_cast<uint64_t>(dividend);
    const uint64_t b = divisor < 0 ? uint64_t{0} - static_cast<uint64_t>(divisor) : static_cast<uint64_t>(divisor);
    const uint64_t r = __umoddi3(a, b);
    return static_cast<int64_t>(dividend < 0 ? uint64_t{0} - r : r);
}

}  // extern "C"
