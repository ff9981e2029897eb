// The flight's copy and clear of BackBuffer, the whole frame each.

#include "intro/frame_buffers.h"

namespace intro {

void clear_back_buffer() { back_buffer().fill_frame(0); }

void present_frame() { platform::segment_frame(platform::video_segment).copy_frame_from(back_buffer()); }

}  // namespace intro
