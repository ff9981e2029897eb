#pragma once
// The frame handle: the one way the programs reach memory that is not their own data
// (video memory, intro's back buffer, heap frames). It names 64 KiB of the machine's
// memory from a segment start; every 16-bit offset, and a span or frame transfer from
// it, stays inside memory the handle may touch, so a stray offset can never leave the
// machine.
//
// The handle itself, class Frame, is the platform's: the build names its header in
// PC_FRAME_HANDLE (the emulated PC's over its memory array, the DOS build's over a
// segment). Each offers the same operations: is_null, read_byte, write_byte, fill_span,
// fill_frame, copy_frame_from and ==; the DOS handle adds the same two for a range of
// rows, fill_rows and copy_rows_from, which only intro's DOS build calls.

#include <cstdint>

namespace platform {

inline constexpr uint16_t frame_width = 320;
inline constexpr uint16_t frame_height = 200;
inline constexpr uint16_t frame_bytes = 64000;

// One DAC entry: red, green and blue, 6 bits each (0 to 63).
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

}  // namespace platform

#if !defined(PC_FRAME_HANDLE)
#error "PC_FRAME_HANDLE names the platform's frame handle header: link pc_interface or the DOS platform"
#endif
#include PC_FRAME_HANDLE
