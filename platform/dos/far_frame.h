#pragma once
// The frame handle on DOS: a real-mode segment. The program's own data, stack and code
// share one segment (DS = ES = SS = CS), and the compiled code assumes so, so far memory
// is reached through FS, loaded for each access; the whole-frame fill and copy borrow
// ES for their string moves and give it back. The DOS platform names this header in
// PC_FRAME_HANDLE (platform/frame.h).

#include <cstdint>

#include "platform/frame.h"

namespace platform {

class Frame {
public:
    Frame() = default;
    explicit Frame(uint16_t segment) : segment_(segment) {}

    bool is_null() const { return segment_ == 0; }
    uint16_t segment() const { return segment_; }

    // The offset in BX, so that the byte is reached with 16-bit addressing.
    uint8_t read_byte(uint16_t offset) const {
        uint8_t value;
        asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%%bx), %0" : "=q"(value) : "r"(segment_), "b"(offset));
        return value;
    }

    void write_byte(uint16_t offset, uint8_t value) {
        asm volatile("movw %w0, %%fs\n\tmovb %2, %%fs:(%%bx)" : : "r"(segment_), "b"(offset), "q"(value));
    }

    // count bytes of value from offset upward (a run of pixels in one row).
    void fill_span(uint16_t offset, uint16_t count, uint8_t value) {
        uint32_t di = offset;
        uint32_t cx = count;
        asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosb\n\tpopw %%es"
                     : "+D"(di), "+c"(cx)
                     : "r"(segment_), "a"(value));
    }

    // rows rows from row first set to value, and made a copy of source's: 80 32-bit
    // stores or moves a row.
    void fill_rows(uint16_t first, uint16_t rows, uint8_t value) {
        auto di = static_cast<uint16_t>(first * frame_width);
        auto cx = static_cast<uint16_t>(rows * (frame_width / 4));
        asm volatile("pushw %%es\n\tmovw %w2, %%es\n\trep stosl\n\tpopw %%es"
                     : "+D"(di), "+c"(cx)
                     : "r"(segment_), "a"(value * 0x01010101u));
    }

    void copy_rows_from(const Frame& source, uint16_t first, uint16_t rows) {
        auto si = static_cast<uint16_t>(first * frame_width);
        uint16_t di = si;
        auto cx = static_cast<uint16_t>(rows * (frame_width / 4));
        asm volatile("pushw %%es\n\tmovw %w3, %%es\n\tmovw %w4, %%fs\n\trep movsl %%fs:(%%si), %%es:(%%di)\n\tpopw %%es"
                     : "+S"(si), "+D"(di), "+c"(cx)
                     : "r"(segment_), "r"(source.segment_));
    }

    // The whole frame: 16000 32-bit stores or moves.
    void fill_frame(uint8_t value) { fill_rows(0, frame_height, value); }
    void copy_frame_from(const Frame& source) { copy_rows_from(source, 0, frame_height); }

    friend bool operator==(const Frame&, const Frame&) = default;

private:
    uint16_t segment_ = 0;
};

}  // namespace platform
