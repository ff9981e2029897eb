#include "intro/frame_buffers.h"

namespace intro {

platform::Frame back_buffer() { return platform::segment_frame(frame_buffers.back_buffer_segment); }

void bind_back_buffer() {
    frame_buffers.back_buffer_segment = back_buffer_home_segment;
    frame_buffers.pixel_binding = back_buffer();
}

void bind_span_buffer() { frame_buffers.span_binding = back_buffer(); }

void build_row_offsets() {
    for (uint16_t y = 0; y < platform::frame_height; ++y)
        frame_buffers.row_offsets[y] = static_cast<uint16_t>(platform::frame_width * y);
}

// Waits out a retrace in progress, then waits for the next one to begin.
void wait_retrace() {
    while (platform::in_port(platform::port::input_status) & platform::retrace_bit) {}
    while (!(platform::in_port(platform::port::input_status) & platform::retrace_bit)) {}
}

}  // namespace intro
