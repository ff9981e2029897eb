// BackBuffer, its two bindings, the row offsets, the clear, the copy and the retrace wait.

#include "intro/frame_buffers.h"

#include <gtest/gtest.h>

#include "tests/intro/back_buffer_fixture.h"

namespace {

using namespace intro;
using platform::frame_bytes;

class FrameBuffersTest : public intro_test::BackBufferTest {
protected:
    platform::Frame video() { return platform::segment_frame(platform::video_segment); }
};

TEST_F(FrameBuffersTest, RowOffsetsStartEveryRow) {
    EXPECT_EQ(frame_buffers.row_offsets[0], 0);
    EXPECT_EQ(frame_buffers.row_offsets[1], 320);
    // 199 * 320 = 63680, so the last row's start, and its last pixel at 63999, still fit in 16
    // bits.
    EXPECT_EQ(frame_buffers.row_offsets[199], 63680);
}

TEST_F(FrameBuffersTest, BackBufferLivesAtSegment6000) {
    EXPECT_EQ(frame_buffers.back_buffer_segment, 0x6000);
    // Segment 0x6000 begins at linear address 0x6000 * 16 = 0x60000, so offset 5 must show up at
    // 0x60005.
    frame_buffers.pixel_binding.write_byte(5, 9);
    EXPECT_EQ(*machine.memory_at(0x60005), 9);
}

TEST_F(FrameBuffersTest, ClearZeroesAllOfBackBufferAndNothingBeyond) {
    back().fill_frame(0xAA);
    // A marker in the first byte past the frame catches a clear that runs too long, and the 0xAA
    // fill one that stops short.
    machine.memory_at(0x60000)[frame_bytes] = 0xBB;
    clear_back_buffer();
    for (uint32_t i = 0; i < frame_bytes; ++i) ASSERT_EQ(back().read_byte(static_cast<uint16_t>(i)), 0) << i;
    EXPECT_EQ(machine.memory_at(0x60000)[frame_bytes], 0xBB);
}

TEST_F(FrameBuffersTest, PresentCopiesBackBufferWhateverVideoMemoryHeld) {
    video().fill_frame(0x33);
    // The product is cut to a byte; as 7 is odd, 256 neighbouring pixels all differ, so a shifted
    // copy would not match.
    for (uint32_t i = 0; i < frame_bytes; ++i) back().write_byte(static_cast<uint16_t>(i), static_cast<uint8_t>(i * 7));
    present_frame();
    EXPECT_EQ(0, std::memcmp(video().bytes(), back().bytes(), frame_bytes));
}

TEST_F(FrameBuffersTest, PixelAndSpanBindingsReachTheSameBuffer) {
    bind_span_buffer();
    // Row 10 starts at 3200. The pixel lands on 3203 and the run of 6 covers 3204 to 3209, which
    // leaves 3210 untouched.
    frame_buffers.pixel_binding.write_byte(frame_buffers.row_offsets[10] + 3, 5);
    frame_buffers.span_binding.fill_span(frame_buffers.row_offsets[10] + 4, 6, 8);
    EXPECT_EQ(back().read_byte(3203), 5);
    EXPECT_EQ(back().read_byte(3204), 8);
    EXPECT_EQ(back().read_byte(3209), 8);
    EXPECT_EQ(back().read_byte(3210), 0);
}

TEST_F(FrameBuffersTest, RetraceWaitConsumesExactlyOneRetraceStart) {
    using namespace platform::pc;
    wait_retrace();
    EXPECT_EQ(machine.now(), retrace_start(1));
    // The wait must first see the bit fall and then rise again; testing only for a 1 would return
    // at once, still in the first retrace.
    wait_retrace();  // called while bit 3 still reads 1
    EXPECT_EQ(machine.now(), retrace_start(2));
    // With the bit already back at 0, only the rise is left to wait for, so no retrace is skipped.
    machine.advance_to(retrace_start(2) + retrace_length);  // just after the retrace
    wait_retrace();
    EXPECT_EQ(machine.now(), retrace_start(3));
}

}  // namespace
