#pragma once
// The frame handle: the one way the programs reach memory that is not their own data
// (video memory, intro's back buffer, heap frames). It names 64 KiB of the machine's
// memory from a segment start; every 16-bit offset, and a span or frame transfer from
// it, stays inside memory the handle may touch, so a stray offset can never leave the
// machine. The DOS build keeps the same operations over a segment (platform/dos/).

#include <cstdint>
#if !defined(PC_DOS)
#include <cstring>
#endif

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

// The DOS build's handle reaches far memory through segment registers; it is declared
// in platform/dos/far_frame.h, after this namespace.
#if !defined(PC_DOS)
class Frame {
public:
    Frame() = default;
    explicit Frame(uint8_t* base) : base_(base) {}

    bool is_null() const { return base_ == nullptr; }

    uint8_t read_byte(uint16_t offset) const { return base_[offset]; }
    void write_byte(uint16_t offset, uint8_t value) { base_[offset] = value; }

    // count bytes of value from offset upward (a run of pixels in one row).
    void fill_span(uint16_t offset, uint16_t count, uint8_t value) { std::memset(base_ + offset, value, count); }

    // All 64000 bytes of the frame set to value (16000 32-bit stores on the PC).
    void fill_frame(uint8_t value) { std::memset(base_, value, frame_bytes); }

    // This frame becomes a byte-for-byte copy of source (16000 32-bit moves on the PC).
    void copy_frame_from(const Frame& source) { std::memcpy(base_, source.base_, frame_bytes); }

    const uint8_t* bytes() const { return base_; }

    friend bool operator==(const Frame&, const Frame&) = default;

private:
    uint8_t* base_ = nullptr;
};
#endif

}  // namespace platform

#if defined(PC_DOS)
#include "platform/dos/far_frame.h"
#endif
