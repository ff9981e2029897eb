#pragma once
// The frame handle on the emulated PC: a pointer into the machine's memory array, which
// holds 64 KiB beyond any segment a program can name, so every offset stays inside it.
// The build names this header in PC_FRAME_HANDLE (platform/frame.h).

#include <cstdint>
#include <cstring>

#include "platform/frame.h"

namespace platform {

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

}  // namespace platform
