// libFuzzer target for fill_triangle: six signed 16-bit values and a colour from each
// input. The fill must leave the 1536 bytes of the segment beyond the frame untouched
// and draw exactly what the plain row-by-row oracle draws, with either edge stepping,
// and the DOS build's 16-bit
// fill, run in a real-mode processor, must write the same 64 KiB.

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "intro/frame_buffers.h"
#include "intro/render/depth_order.h"
#include "intro/render/rasterizer.h"
#include "tests/intro/flight_16_runner.h"
#include "tests/intro/reference_rasterizer.h"

namespace {

constexpr uint8_t guard_byte = 0xA5;

std::array<uint8_t, 65536> segment;
reference::Picture expected;

bool bind_segment() {
    intro::frame_buffers.pixel_binding = platform::Frame(segment.data());
    intro::frame_buffers.span_binding = platform::Frame(segment.data());
    intro::build_row_offsets();
    return true;
}

int16_t value_at(const uint8_t* data, size_t index) {
    return static_cast<int16_t>(data[2 * index] | data[2 * index + 1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bound = bind_segment();
    (void)bound;
    static intro_test::FillTriangle16 fill16(PC_FLIGHT_16);
    if (size < 13) return 0;
    for (std::span<uint8_t> frame : {std::span<uint8_t>(segment), fill16.spans()}) {
        std::memset(frame.data(), 0, platform::frame_bytes);
        std::memset(frame.data() + platform::frame_bytes, guard_byte, frame.size() - platform::frame_bytes);
    }
    expected.fill(0);
    std::array<int16_t, 6> v{};
    for (size_t i = 0; i < v.size(); ++i) v[i] = value_at(data, i);
    intro::depth_order.face_colour = data[12];
    reference::fill_triangle(expected, data[12], v[0], v[1], v[2], v[3], v[4], v[5]);
    for (auto* fill : {&intro::fill_triangle_stepped<intro::EdgeStepping::fixed_point>,
                       &intro::fill_triangle_stepped<intro::EdgeStepping::error_term>}) {
        std::memset(segment.data(), 0, platform::frame_bytes);
        fill(v[0], v[1], v[2], v[3], v[4], v[5]);
        for (size_t offset = platform::frame_bytes; offset < segment.size(); ++offset)
            if (segment[offset] != guard_byte) std::abort();  // written beyond the frame
        if (std::memcmp(segment.data(), expected.data(), expected.size()) != 0) std::abort();
    }
    if (!fill16.fill(v, data[12])) std::abort();  // did not return as a routine does
    if (std::memcmp(fill16.spans().data(), segment.data(), segment.size()) != 0) std::abort();
    return 0;
}
