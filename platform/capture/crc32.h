#pragma once
// CRC-32 with the values of zlib's crc32() (the gzip polynomial, bits reflected, the
// register inverted at both ends), fast enough to take one of every refresh's picture.

#include <cstddef>
#include <cstdint>

namespace platform::pc::capture {

uint32_t crc32_of(const void* data, size_t bytes);

}  // namespace platform::pc::capture
