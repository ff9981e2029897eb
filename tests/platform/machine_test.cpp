// The emulated PC: its clock, retrace, timer interrupt, DAC, palette, memory and keyboard.

#include "platform/machine/machine.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/word_bytes.h"
#include "tests/support/machine_fixture.h"

namespace {

using namespace platform;
using namespace platform::pc;
using test_support::EventRecorder;
using test_support::MachineTest;

// Each read of the port must itself move the machine's clock on, since the polling loops below do
// nothing else that could bring them to an end.
bool retrace_bit_set() { return (in_port(port::input_status) & retrace_bit) != 0; }

// The retrace wait as the programs write it.
void wait_retrace() {
    // Leaves a retrace already under way. Without this loop a call made while the bit is set would
    // return at once, still in the same retrace.
    while (retrace_bit_set()) {}
    while (!retrace_bit_set()) {}
}

TEST_F(MachineTest, RetraceWaitsEndExactlyAtRetraceStarts) {
    // From the second pass on, the wait begins exactly at a retrace start with the bit set, so
    // both loops of wait_retrace take part.
    for (int64_t n = 1; n <= 3; ++n) {
        wait_retrace();
        EXPECT_EQ(machine.now(), retrace_start(n));
    }
    EXPECT_EQ(machine.retraces_started(), 3);
}

TEST_F(MachineTest, RetraceWaitInsideARetraceWaitsForItsEndAndTheNextStart) {
    // Halfway through retrace 1 the bit is still set, so the wait has to pass over what is left of
    // it and end at retrace 2.
    machine.advance_to(retrace_start(1) + retrace_length / 2);
    ASSERT_TRUE(retrace_bit_set());
    wait_retrace();
    EXPECT_EQ(machine.now(), retrace_start(2));
}

TEST_F(MachineTest, RetraceBitFollowsTheBeamWithoutPolling) {
    struct Case {
        VirtualTime t;
        bool in_retrace;
    };
    // The times ascend because one machine's clock is carried through them all. They pin the
    // retrace as half-open: its first unit reads as set, and the unit at start plus length reads
    // as clear.
    const Case cases[] = {
        {0, false},
        {retrace_start(1) - 1, false},
        {retrace_start(1), true},
        {retrace_start(1) + retrace_length - 1, true},
        {retrace_start(1) + retrace_length, false},
    };
    for (const auto& c : cases) {
        machine.advance_to(c.t);
        EXPECT_EQ(retrace_bit_set(), c.in_retrace) << "at " << c.t;
    }
}

TEST_F(MachineTest, PacingPointWaitsForTheNextRetraceStart) {
    pacing_point();
    EXPECT_EQ(machine.now(), retrace_start(1));
    // This call starts exactly on a retrace start and must still wait a whole refresh, or a
    // program pacing itself twice in a row would not slow down.
    pacing_point();
    EXPECT_EQ(machine.now(), retrace_start(2));
}

TEST_F(MachineTest, RefreshesAreReportedAtEachRetraceStart) {
    EventRecorder recorder;
    machine.add_observer(&recorder);
    // One unit short of the fifth retrace, so exactly four refreshes are due.
    machine.advance_to(retrace_start(5) - 1);
    ASSERT_EQ(recorder.refreshes.size(), 4u);
    for (int64_t n = 1; n <= 4; ++n) EXPECT_EQ(recorder.refreshes[n - 1], retrace_start(n));
}

// A handler that counts its calls, acknowledges the interrupt and checks that it runs
// with interrupts off.
int handler_calls = 0;
// Only ever ORed, so one call with interrupts on is remembered however many correct calls follow.
bool handler_saw_interrupts_on = false;
void counting_handler() {
    ++handler_calls;
    handler_saw_interrupts_on |= current_machine().interrupts_enabled();
    out_port(port::pic_command, end_of_interrupt);
}

// The handler is a plain function without captures, so its results live in globals that outlast a
// test. SetUp clears them, and registers the recorder whose ticks hold the times of the logged
// timer interrupts.
class TimerTest : public MachineTest {
protected:
    void SetUp() override {
        handler_calls = 0;
        handler_saw_interrupts_on = false;
        machine.add_observer(&recorder);
    }
    // Command 0x36 makes channel 0 expect the low byte first, then the high byte. For 17003, which
    // is 0x426B, the writes are 0x6B and then 0x42.
    void program_divisor(uint16_t divisor) {
        out_port(port::pit_command, 0x36);
        out_port(port::pit_channel0, low_byte(divisor));
        out_port(port::pit_channel0, high_byte(divisor));
    }
    EventRecorder recorder;
};

TEST_F(TimerTest, InterruptsFallEveryDivisorPeriodFromTheDivisorWrite) {
    // An arbitrary start away from zero shows that the periods are counted from the divisor write
    // and not from the machine's time 0.
    machine.advance_to(12345);
    set_interrupt_vector(timer_interrupt, counting_handler);
    program_divisor(17003);
    EXPECT_EQ(machine.timer_divisor(), 17003u);
    // The end time is the exact moment of the hundredth interrupt, which must be included. The
    // first falls one full period after the write, so tick m is at 12345 plus m periods.
    machine.advance_to(12345 + 100 * timer_period(17003));
    ASSERT_EQ(recorder.ticks.size(), 100u);
    for (size_t m = 1; m <= recorder.ticks.size(); ++m)
        EXPECT_EQ(recorder.ticks[m - 1], 12345 + static_cast<VirtualTime>(m) * timer_period(17003));
    EXPECT_EQ(handler_calls, 100);
    EXPECT_FALSE(handler_saw_interrupts_on);
    EXPECT_TRUE(machine.interrupts_enabled());
}

// A command for channel 0 with low-then-high access, in any mode, starts the divisor's
// bytes over; one for another channel leaves a half-written divisor waiting for its
// high byte.
TEST_F(TimerTest, OnlyAChannel0LowThenHighCommandStartsTheDivisorBytesOver) {
    struct Case {
        uint8_t command;
        uint32_t divisor;
    };
    const Case cases[] = {
        {0x36, 0x0201},  // channel 0, low then high, mode 3
        {0x34, 0x0201},  // the same in mode 2
        {0x76, 0x01AA},  // channel 1: 0x01 completes the divisor begun with 0xAA
    };
    // The 0x36 that opens each round drops any half-written divisor. After 0x34 the byte 0x01 is a
    // new low byte and 0x02 the high one, giving 0x0201. After 0x76 the 0x01 becomes the high byte
    // over 0xAA, giving 0x01AA, and 0x02 merely waits as the next low byte.
    for (const Case& c : cases) {
        out_port(port::pit_command, 0x36);
        out_port(port::pit_channel0, 0xAA);
        out_port(port::pit_command, c.command);
        out_port(port::pit_channel0, 0x01);
        out_port(port::pit_channel0, 0x02);
        EXPECT_EQ(machine.timer_divisor(), c.divisor) << int{c.command};
    }
}

// The divisor is sent as 16 bits, which cannot hold 65536, so 0 stands for it and the value read
// back needs a wider type.
TEST_F(TimerTest, DivisorZeroMeans65536AndTheDefaultHandlerIsNotLogged) {
    program_divisor(0);
    EXPECT_EQ(machine.timer_divisor(), 65536u);
    machine.advance_to(10 * timer_period(65536));
    EXPECT_TRUE(recorder.ticks.empty());  // the machine's own handler runs unlogged
}

TEST_F(TimerTest, NoInterruptWhileDisabledAndOnePendingOneOnEnable) {
    set_interrupt_vector(timer_interrupt, counting_handler);
    program_divisor(1000);
    disable_interrupts();
    // Five requests fall due while interrupts are off. The extra unit sets the moment of enabling
    // apart from the fifth request, so the recorded tick shows the time of delivery, not of the
    // request.
    machine.advance_to(5 * timer_period(1000) + 1);
    EXPECT_EQ(handler_calls, 0);
    enable_interrupts();
    EXPECT_EQ(handler_calls, 1);  // the controller held one request, not five
    EXPECT_EQ(recorder.ticks.back(), 5 * timer_period(1000) + 1);
}

TEST_F(TimerTest, WithoutEndOfInterruptNoFurtherInterruptIsDelivered) {
    // This handler leaves out the acknowledgement on purpose, so the first interrupt stays in
    // service and blocks those of periods 2 and 3.
    set_interrupt_vector(timer_interrupt, [] { ++handler_calls; });
    program_divisor(1000);
    machine.advance_to(3 * timer_period(1000));
    EXPECT_EQ(handler_calls, 1);
    out_port(port::pic_command, end_of_interrupt);
    EXPECT_EQ(handler_calls, 1);  // held until interrupts are seen again
    // The held request is delivered as time moves on. It is not acknowledged either, so the one
    // due at period 4 is blocked and the count is 2, not 3.
    machine.advance_to(4 * timer_period(1000));
    EXPECT_EQ(handler_calls, 2);
}

TEST_F(TimerTest, VectorReadsBackWhatWasSet) {
    const InterruptVector original = get_interrupt_vector(timer_interrupt);
    ASSERT_NE(original.handler, nullptr);
    set_interrupt_vector(timer_interrupt, counting_handler);
    EXPECT_EQ(get_interrupt_vector(timer_interrupt).handler, counting_handler);
    // Restoring takes the whole saved vector, not just its handler, and the comparison below
    // covers the whole value too.
    restore_interrupt_vector(timer_interrupt, original);
    EXPECT_EQ(get_interrupt_vector(timer_interrupt), original);
}

TEST_F(MachineTest, ModeSetLoadsTheDefaultPaletteAndClearsVideoMemory) {
    Frame video = segment_frame(video_segment);
    // Memory and palette are disturbed first, so that zeros and default colours afterwards can
    // only come from the mode set. Entry 7 is left with one of its three levels written.
    video.fill_frame(0x55);
    out_port(port::dac_write_index, 7);
    out_port(port::dac_data, 1);
    set_video_mode(video_mode::graphics_320x200);
    EXPECT_EQ(video.read_byte(0), 0);
    EXPECT_EQ(video.read_byte(frame_bytes - 1), 0);
    struct Case {
        int index;
        PaletteEntry colour;
    };
    const Case telling[] = {
        {0, {0, 0, 0}},    {7, {42, 42, 42}},  {9, {21, 21, 63}}, {12, {63, 21, 21}}, {15, {63, 63, 63}},
        {32, {0, 0, 63}},  {40, {63, 0, 0}},   {44, {63, 63, 0}}, {48, {0, 63, 0}},   {52, {0, 63, 63}},
        {55, {0, 16, 63}}, {56, {31, 31, 63}}, {104, {0, 0, 28}}, {176, {0, 0, 16}},  {247, {11, 12, 16}},
    };
    for (const auto& c : telling) EXPECT_EQ(machine.dac()[c.index], c.colour) << "entry " << c.index;
    const uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(machine.dac()[16 + i], (PaletteEntry{greys[i], greys[i], greys[i]})) << "grey " << i;
    for (int i = 248; i < 256; ++i) EXPECT_EQ(machine.dac()[i], PaletteEntry{}) << "entry " << i;
}

TEST_F(MachineTest, DacIndexAdvancesAfterEachEntryAndKeepsSixBits) {
    set_video_mode(video_mode::graphics_320x200);
    out_port(port::dac_write_index, 255);
    // Three writes fill one entry. The first three complete entry 255 and the next three go to
    // entry 0, where 0xFF keeps its low six bits and becomes 63.
    for (int v : {10, 20, 30, 0xFF, 1, 2}) out_port(port::dac_data, static_cast<uint8_t>(v));
    EXPECT_EQ(machine.dac()[255], (PaletteEntry{10, 20, 30}));
    EXPECT_EQ(machine.dac()[0], (PaletteEntry{63, 1, 2}));  // the index wraps to 0
}

TEST_F(MachineTest, ModeSetResetsTheDacWriteIndex) {
    set_video_mode(video_mode::graphics_320x200);
    out_port(port::dac_write_index, 9);
    // One level of entry 9 is written and the entry left unfinished. The mode set must reset the
    // position within the entry as well as the index, or the three 5s would not fill entry 0
    // evenly.
    out_port(port::dac_data, 1);
    set_video_mode(video_mode::graphics_320x200);
    for (int i = 0; i < 3; ++i) out_port(port::dac_data, 5);
    EXPECT_EQ(machine.dac()[0], (PaletteEntry{5, 5, 5}));
}

TEST_F(MachineTest, SegmentFramesNameTheSameMemory) {
    Frame a = segment_frame(0x6000);
    Frame b = segment_frame(0x6000);
    // A segment starts at 16 times its number, so offset 1234 in segment 0x6000 is linear address
    // 0x60000 + 1234.
    a.write_byte(1234, 42);
    EXPECT_EQ(b.read_byte(1234), 42);
    EXPECT_EQ(*machine.memory_at(0x60000 + 1234), 42);
    // A handle near the top of the address space still reaches all of its 64 KiB.
    Frame top = segment_frame(0xFFFF);
    // The linear address is 0xFFFF0 + 0xFFFF = 0x10FFEF, past 1 MiB, so the memory must extend
    // beyond that mark. The span then covers 0xFFF0 to 0xFFFF and replaces this 7 with 9.
    top.write_byte(0xFFFF, 7);
    top.fill_span(0xFFF0, 16, 9);
    EXPECT_EQ(top.read_byte(0xFFFF), 9);
}

TEST_F(MachineTest, HeapGivesDistinctFramesUntilMemoryRunsOut) {
    struct Case {
        uint32_t heap_bytes;
        int frames;
    };
    // A frame takes 64000 bytes, and sizes one byte short of one or two frames show that no
    // partial frame is handed out. Running out is reported by a null frame, which ends the count.
    for (const Case c : {Case{0, 0}, Case{63999, 0}, Case{64000, 1}, Case{127999, 1}, Case{128000, 2}}) {
        Machine limited(MachineConfig{c.heap_bytes, nullptr});
        int frames = 0;
        while (!limited.allocate_frame().is_null()) ++frames;
        EXPECT_EQ(frames, c.frames) << c.heap_bytes << " bytes";
    }
    Frame first = allocate_frame();
    Frame second = allocate_frame();
    // Both frames are filled before either is read, so an overlap would show as the wrong value at
    // the end of the first or the start of the second.
    first.fill_frame(1);
    second.fill_frame(2);
    EXPECT_EQ(first.read_byte(frame_bytes - 1), 1);
    EXPECT_EQ(second.read_byte(0), 2);
}

TEST_F(MachineTest, KeyboardPortHoldsTheLastCodeAndTheFlushEmptiesTheBuffer) {
    machine.send_scan_code(0x01);
    machine.send_scan_code(0x81);
    machine.send_scan_code(0x1E);
    EXPECT_EQ(in_port(port::keyboard_data), 0x1E);
    // Of the three codes, 0x81 is the release of 0x01 (the same code with bit 7 set), which leaves
    // 0x01 and 0x1E in the buffer.
    EXPECT_EQ(machine.type_ahead_count(), 2u);  // releases are not typed
    flush_keyboard();
    EXPECT_EQ(machine.type_ahead_count(), 0u);
    EXPECT_EQ(in_port(port::keyboard_data), 0x1E);  // the flush does not touch the port
}

// A front end reports its keys while it waits at a refresh: the keyboard sends the codes
// one a refresh, the first at the end of that refresh's reports, and keeps them while
// it is inhibited.
TEST_F(MachineTest, ReportedKeysReachThePortOneCodeARefresh) {
    struct KeyAtRefresh : MachineObserver {
        Machine* machine = nullptr;
        std::vector<uint8_t> port_at_report;  // what the port read while each refresh was reported
        // Runs inside advance_to, and reads the port before reporting keys, so it sees the code
        // left by the previous refresh.
        void on_refresh(const RefreshView& view) override {
            port_at_report.push_back(machine->in_port(port::keyboard_data));
            if (view.n == 2) {
                machine->key_event({0x48, true}, true);  // Up: 0xE0 0x48
                machine->key_event({0x48, true}, false);
            }
        }
    } front_end;
    front_end.machine = &machine;
    machine.add_observer(&front_end);
    std::vector<uint8_t> port_after;
    for (int64_t n = 1; n <= 6; ++n) {
        machine.advance_to(retrace_start(n));
        port_after.push_back(in_port(port::keyboard_data));
    }
    // The press gives 0xE0 0x48 and the release 0xE0 0xC8, queued during report 2. The first code
    // is in the port once refresh 2 is over, the last after refresh 5, and it stays there at
    // refresh 6. The readings taken during the reports lag by one refresh.
    EXPECT_EQ(port_after, (std::vector<uint8_t>{0x00, 0xE0, 0x48, 0xE0, 0xC8, 0xC8}));
    EXPECT_EQ(front_end.port_at_report, (std::vector<uint8_t>{0x00, 0x00, 0xE0, 0x48, 0xE0, 0xC8}));
    EXPECT_EQ(machine.type_ahead_count(), 1u);  // the make code 0x48 alone is typed

    machine.inhibit_keyboard(true);
    machine.key_event({0x01, false}, true);
    // Two refreshes pass with a code waiting, yet the port keeps 0xC8. The code is delayed, not
    // lost, and arrives at the first refresh after the inhibition ends.
    machine.advance_to(retrace_start(8));
    EXPECT_EQ(in_port(port::keyboard_data), 0xC8);
    machine.inhibit_keyboard(false);
    machine.advance_to(retrace_start(9));
    EXPECT_EQ(in_port(port::keyboard_data), 0x01);
}

TEST_F(MachineTest, ScheduledKeyReachesThePortAtItsRetrace) {
    machine.schedule_key(3, 0x01);
    // One unit before the retrace the port must still read 0x00, its value before any key.
    machine.advance_to(retrace_start(3) - 1);
    EXPECT_EQ(in_port(port::keyboard_data), 0x00);
    machine.advance_to(retrace_start(3));
    EXPECT_EQ(in_port(port::keyboard_data), 0x01);
}

TEST_F(MachineTest, OplWritesLatchTheIndexAndReachObservers) {
    EventRecorder recorder;
    machine.add_observer(&recorder);
    // The index write only selects a register. The data write that follows is what observers see,
    // as a single event carrying both register and value.
    out_port(port::opl_index, 0xB0);
    out_port(port::opl_data, 0x2A);
    EXPECT_EQ(machine.opl_register(0xB0), 0x2A);
    ASSERT_EQ(recorder.opl_writes.size(), 1u);
    EXPECT_EQ(recorder.opl_writes[0].reg, 0xB0);
    EXPECT_EQ(recorder.opl_writes[0].value, 0x2A);
}

// An OPL2 with neither timer expired: the low bits that tell an OPL2 from an OPL3.
TEST_F(MachineTest, OplStatusReadsAsAnIdleOpl2) { EXPECT_EQ(in_port(port::opl_index), 0x06); }

TEST_F(MachineTest, StopRequestUnwindsAtTheNextTimeStep) {
    machine.request_stop();
    // The request itself returns normally. The exception comes from the next advance, even one of
    // a single unit, so code that never lets time pass does not notice the stop.
    EXPECT_THROW(machine.advance_to(1), RunStopped);
}

// The twelfth decimal is rounded, not cut: 17003 / 1193182 is 0.01425013116188..., which is
// written with a final 2.
TEST(VirtualTime, SecondsAreExactToTwelveDecimals) {
    EXPECT_EQ(format_seconds(0), "0.000000000000");
    EXPECT_EQ(format_seconds(units_per_second), "1.000000000000");
    EXPECT_EQ(format_seconds(retrace_start(1)), "0.014268123138");     // 359200 / 25175000
    EXPECT_EQ(format_seconds(timer_period(17003)), "0.014250131162");  // 17003 / 1193182
}

}  // namespace
