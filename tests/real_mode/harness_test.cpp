#include "tools/real_mode/harness.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tools::real_mode::Harness;
using tools::real_mode::linear;
using tools::real_mode::Register;
using tools::real_mode::Stop;

constexpr uint16_t code_segment = 0x1000;
constexpr uint16_t handler_segment = 0x2000;

TEST(RealModeHarness, CallRunsUntilTheRoutineReturnsAndCountsEachInstruction) {
    Harness cpu;
    // mov ax, 0x1234; ret — and the same through a 32-bit return (66 C3).
    cpu.load(code_segment, 0x100, std::vector<uint8_t>{0xB8, 0x34, 0x12, 0xC3, 0xB8, 0x78, 0x56, 0x66, 0xC3});
    cpu.write(Register::ss, 0x3000);
    cpu.write(Register::esp, 0xFFFE);
    EXPECT_EQ(cpu.call(code_segment, 0x100).stop, Stop::sentinel);
    EXPECT_EQ(cpu.read(Register::eax) & 0xFFFF, 0x1234u);
    EXPECT_EQ(cpu.instructions(), 2u);
    EXPECT_EQ(cpu.call(code_segment, 0x104, 4).stop, Stop::sentinel);
    EXPECT_EQ(cpu.read(Register::eax) & 0xFFFF, 0x5678u);
    EXPECT_EQ(cpu.read(Register::esp), 0xFFFEu);
}

class RealModeCounting : public testing::TestWithParam<tools::real_mode::Counting> {};

INSTANTIATE_TEST_SUITE_P(BothWays, RealModeCounting,
                         testing::Values(tools::real_mode::Counting::by_instruction,
                                         tools::real_mode::Counting::by_block));

TEST_P(RealModeCounting, EachRepIterationCountsOnceAndRangesCountTheirOwn) {
    // mov cx, N; mov di, 0x200; mov al, 7; rep stosb; ret — the rep in the block of the
    // instructions before it, with no iteration, one, and several.
    for (const uint8_t iterations : {uint8_t{0}, uint8_t{1}, uint8_t{5}}) {
        SCOPED_TRACE(iterations);
        Harness cpu(GetParam());
        cpu.count_by_address();
        cpu.load(code_segment, 0x100,
                 std::vector<uint8_t>{0xB9, iterations, 0x00, 0xBF, 0x00, 0x02, 0xB0, 0x07, 0xF3, 0xAA, 0xC3});
        for (Register r : {Register::ds, Register::es, Register::ss}) cpu.write(r, code_segment);
        cpu.write(Register::esp, 0xFFFE);
        ASSERT_EQ(cpu.call(code_segment, 0x100).stop, Stop::sentinel);
        const uint64_t rep_count = iterations == 0 ? 1 : iterations;
        EXPECT_EQ(cpu.instructions(), 3u + rep_count + 1u);
        EXPECT_EQ(cpu.instructions_in(linear(code_segment, 0x100), linear(code_segment, 0x10B)), 3u + rep_count + 1u);
        if (GetParam() == tools::real_mode::Counting::by_instruction) {
            const uint32_t rep = linear(code_segment, 0x108);
            EXPECT_EQ(cpu.instructions_in(rep, rep + 2), rep_count);
            EXPECT_EQ(cpu.instructions_in(linear(code_segment, 0x100), rep), 3u);
        }
        for (int i = 0; i < iterations; ++i) EXPECT_EQ(cpu.memory()[linear(code_segment, 0x200) + i], 7);
        EXPECT_EQ(cpu.memory()[linear(code_segment, 0x200) + iterations], 0);
    }
}

TEST(RealModeHarness, ComImageStartsAsDosStartsOneAndExitsThroughItsService) {
    Harness cpu;
    // in al, 0x60; out 0x20, al; mov ah, 0x4C; int 0x21
    cpu.load_com(code_segment, std::vector<uint8_t>{0xE4, 0x60, 0xE6, 0x20, 0xB4, 0x4C, 0xCD, 0x21});
    EXPECT_EQ(cpu.memory()[linear(code_segment, 0)], 0xCD);
    EXPECT_EQ(cpu.read(Register::eip), 0x100u);
    EXPECT_EQ(cpu.read(Register::esp), 0xFFFEu);
    std::vector<uint32_t> written;
    cpu.on_port_in([](uint16_t port, int bytes) { return port == 0x60 && bytes == 1 ? 0x81u : 0u; });
    cpu.on_port_out([&](uint16_t port, int, uint32_t value) { written = {port, value}; });
    uint32_t exit_ax = 0;
    cpu.on_interrupt(0x21, [&](Harness& h) {
        exit_ax = h.read(Register::eax) & 0xFFFF;
        h.request_stop();
    });
    EXPECT_EQ(cpu.run().stop, Stop::requested);
    EXPECT_EQ(exit_ax, 0x4C81u);
    EXPECT_EQ(written, (std::vector<uint32_t>{0x20, 0x81}));
    EXPECT_EQ(cpu.read(Register::eip), 0x108u);
}

TEST_P(RealModeCounting, HardwareInterruptWaitsForInterruptFlagThenEntersThroughVectorTable) {
    Harness cpu(GetParam());
    // cli; nop; sti; nop; nop; hlt — and a handler at 2000:0: inc byte cs:[0x300]; iret
    cpu.load(code_segment, 0x100, std::vector<uint8_t>{0xFA, 0x90, 0xFB, 0x90, 0x90, 0xF4});
    cpu.load(handler_segment, 0, std::vector<uint8_t>{0x2E, 0xFE, 0x06, 0x00, 0x03, 0xCF});
    cpu.load(0, 8 * 4, std::vector<uint8_t>{0x00, 0x00, 0x00, 0x20});
    cpu.write(Register::cs, code_segment);
    cpu.write(Register::eip, 0x100);
    cpu.write(Register::ss, 0x3000);
    cpu.write(Register::esp, 0xFFFE);
    const bool exact = GetParam() == tools::real_mode::Counting::by_instruction;
    if (exact) {
        EXPECT_EQ(cpu.run(2).stop, Stop::instruction_limit);
    } else {
        cpu.write(Register::eflags, cpu.read(Register::eflags) & ~tools::real_mode::interrupt_flag);
    }
    cpu.interrupt(8);
    EXPECT_TRUE(cpu.interrupt_pending());
    EXPECT_EQ(cpu.run().stop, Stop::halted);
    EXPECT_FALSE(cpu.interrupt_pending());
    EXPECT_EQ(cpu.memory()[linear(handler_segment, 0x300)], 1);
    if (exact) {
        EXPECT_EQ(cpu.instructions(), 5u + 2u);
    }
    EXPECT_EQ(cpu.read(Register::esp), 0xFFFEu);
}

// A run stopped part way through a block (by its limit, or to take an interrupt) goes on
// from the very next instruction, at a code segment whose base is no multiple of 64 KiB
// too, where the processor library's own idea of IP after such a stop is not IP.
TEST_P(RealModeCounting, RunsStoppedMidBlockGoOnFromTheNextInstruction) {
    constexpr uint16_t odd_segment = 0x0ED3;
    Harness cpu(GetParam());
    // inc ax eight times; hlt — and the handler at 2000:0: inc byte cs:[0x300]; iret
    std::vector<uint8_t> code(8, 0x40);
    code.push_back(0xF4);
    cpu.load(odd_segment, 0x100, code);
    cpu.load(handler_segment, 0, std::vector<uint8_t>{0x2E, 0xFE, 0x06, 0x00, 0x03, 0xCF});
    cpu.load(0, 8 * 4, std::vector<uint8_t>{0x00, 0x00, 0x00, 0x20});
    cpu.write(Register::cs, odd_segment);
    cpu.write(Register::eip, 0x100);
    cpu.write(Register::eflags, cpu.read(Register::eflags) | tools::real_mode::interrupt_flag);
    cpu.write(Register::ss, 0x3000);
    cpu.write(Register::esp, 0xFFFE);
    cpu.write(Register::eax, 0);
    int interrupts = 0;
    while (cpu.run(3).stop == Stop::instruction_limit) {
        if (cpu.read(Register::cs) != odd_segment) continue;  // stopped in the handler
        ASSERT_EQ(cpu.read(Register::eip), 0x100 + cpu.read(Register::eax));
        cpu.interrupt(8);
        ++interrupts;
    }
    EXPECT_EQ(cpu.read(Register::eax), 8u);
    EXPECT_EQ(cpu.read(Register::esp), 0xFFFEu);
    EXPECT_EQ(cpu.memory()[linear(handler_segment, 0x300)], interrupts);
    if (GetParam() == tools::real_mode::Counting::by_instruction) {
        EXPECT_GE(interrupts, 2);
        EXPECT_EQ(cpu.instructions(), 8u + 2u * interrupts);
    }
}

TEST(RealModeHarness, SoftwareInterruptWithoutServiceGoesThroughItsVectorOrFaults) {
    Harness cpu;
    // int 0x60; hlt — the vector's handler at 2000:0: mov bx, 0x55; iret
    cpu.load(code_segment, 0x100, std::vector<uint8_t>{0xCD, 0x60, 0xF4, 0xCD, 0x61});
    cpu.load(handler_segment, 0, std::vector<uint8_t>{0xBB, 0x55, 0x00, 0xCF});
    cpu.load(0, 0x60 * 4, std::vector<uint8_t>{0x00, 0x00, 0x00, 0x20});
    cpu.write(Register::cs, code_segment);
    cpu.write(Register::eip, 0x100);
    cpu.write(Register::ss, 0x3000);
    cpu.write(Register::esp, 0xFFFE);
    EXPECT_EQ(cpu.run().stop, Stop::halted);
    EXPECT_EQ(cpu.read(Register::ebx) & 0xFFFF, 0x55u);
    cpu.write(Register::eip, 0x103);
    const auto result = cpu.run();
    EXPECT_EQ(result.stop, Stop::fault);
    EXPECT_NE(result.fault.find("int 97"), std::string::npos) << result.fault;
}

}  // namespace
