#pragma once
// intro's off-screen frame, the row start table and the retrace wait.

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace intro {

inline constexpr uint16_t back_buffer_home_segment = 0x6000;

using RowOffsets = std::array<uint16_t, platform::frame_height>;

struct FrameBuffers {
    // Where BackBuffer lives, stored once at start-up; every access goes through it.
    uint16_t back_buffer_segment = 0;
    RowOffsets row_offsets{};
    // The rasterizer's single-pixel binding, taken from back_buffer_segment at start-up.
    platform::Frame pixel_binding;
    // The binding for span fills, taken again by draw_box_field once per pass.
    platform::Frame span_binding;
};

inline FrameBuffers frame_buffers;

// BackBuffer, at the segment bound at start-up.
platform::Frame back_buffer();
// At start-up, the first of the flight's tables: BackBuffer at its fixed segment, and
// the single-pixel binding.
void bind_back_buffer();
// draw_box_field's per-pass binding of BackBuffer for the span fills.
void bind_span_buffer();

void build_row_offsets();
// The flight's copy of BackBuffer to the screen and its clear after it: the whole frame
// (render/frame_presenting.cpp), on DOS only the rows drawn (render/dos/).
void clear_back_buffer();
void present_frame();
void wait_retrace();

}  // namespace intro
