// The few library functions the compiled programs call: memory moves that the
// compiler emits for copies and zeroing. The 64-bit divisions are in divide.S.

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

}  // extern "C"
