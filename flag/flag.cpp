#include "flag/flag.h"

#include "flag/wave_table.h"
#include "flag/waving_flag.h"
#include "platform/platform.h"

namespace flag {

// Text mode follows the 700th frame at once, without waiting for another retrace.
void flag_main() {
    build_wave_table();
    platform::set_video_mode(platform::video_mode::graphics_320x200);
    run_flag();
    platform::set_video_mode(platform::video_mode::text_80x25);
    platform::terminate(0);
}

}  // namespace flag
