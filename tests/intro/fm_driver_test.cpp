// The FM driver: the port pattern of one register write, the reset, the loading of
// instruments and the note writes.

#include "intro/sound/fm_driver.h"

#include <gtest/gtest.h>

#include "platform/opl2_registers.h"
#include "tests/intro/sound_fixture.h"

namespace {

using namespace sound_test;
using platform::port::opl_data;
using platform::port::opl_index;

TEST(OperatorOffsets, AreTheRegisterMapsModulatorOffsets) {
    // Modulators are not numbered straight through: channel 2 sits at 0x02 but channel 3 at 0x08
    // and channel 8 at 0x12, hence a table rather than arithmetic on the channel.
    for (uint8_t channel = 0; channel < platform::opl2::channel_count; ++channel)
        EXPECT_EQ(intro::OperatorOffsets[channel], platform::opl2::modulator_offset(channel)) << int{channel};
}

TEST_F(SoundTest, EveryWriteIsIndexSixReadsDataThirtyFiveReads) {
    // The whole port sequence is compared in order, so a missing delay read fails as surely as a
    // wrong byte. One register write comes to 1 + 6 + 1 + 35 = 43 port accesses.
    intro::fm_write(0xA3, 0x5C);
    std::vector<PortAccess> expected{{true, opl_index, 0xA3}};
    expected.insert(expected.end(), 6, {false, opl_index, 0});
    expected.push_back({true, opl_data, 0x5C});
    expected.insert(expected.end(), 35, {false, opl_index, 0});
    EXPECT_EQ(recorder.ports, expected);
    EXPECT_EQ(machine.opl_register(0xA3), 0x5C);
}

TEST_F(SoundTest, ResetZeroesEveryRegisterButTheLastWaveformThenSetsTheThreeControls) {
    // Every register up to 0xF5 first holds a nonzero byte, so a zero found later must come from
    // the reset, and the log is emptied to leave the reset's writes alone in it.
    for (unsigned reg = 0; reg <= 0xF5; ++reg) intro::fm_write(static_cast<uint8_t>(reg), 0xA5);
    recorder.clear();
    intro::fm_reset();

    // 245 zeroing writes, 0x00 to 0xF4, plus the three controls. This has to be an ASSERT, since
    // the lines below index the log up to 247.
    ASSERT_EQ(recorder.opl.size(), 248u);
    for (unsigned reg = 0; reg <= 0xF4; ++reg) EXPECT_EQ(recorder.opl[reg], (OplWrite{static_cast<uint8_t>(reg), 0}));
    EXPECT_EQ(recorder.opl[245], (OplWrite{0x01, 0x20}));
    EXPECT_EQ(recorder.opl[246], (OplWrite{0x08, 0x00}));
    EXPECT_EQ(recorder.opl[247], (OplWrite{0xBD, 0x00}));
    // Register 0x01 ends at 0x20 only because its control write follows the zeroing; in the other
    // order it would read 0.
    for (unsigned reg = 0; reg <= 0xF4; ++reg)
        EXPECT_EQ(machine.opl_register(static_cast<uint8_t>(reg)), reg == 0x01 ? 0x20 : 0x00) << reg;
    // 0xF5 keeps the filler byte, which shows that the zeroing stops at 0xF4.
    EXPECT_EQ(machine.opl_register(0xF5), 0xA5);
    // At 43 accesses a write, this holds the reset to the same delays as a single fm_write.
    EXPECT_EQ(recorder.ports.size(), 248u * 43u);
}

// Operator registers add the modulator offset, and 3 more for the carrier, while the last write
// adds the plain channel number: channel 8 gives 0x20 + 0x12 = 0x32, then 0x35, but 0xC8.
TEST_F(SoundTest, PatchesGoToTheirChannelsOperatorsInTableOrder) {
    struct Case {
        uint8_t channel;
        const intro::FmPatch* patch;
        std::vector<OplWrite> writes;
    };
    // clang-format off
    const Case cases[] = {
        {3, &intro::patch_b,
         {{0x28, 0xC3}, {0x2B, 0xC3}, {0x48, 0x0F}, {0x4B, 0x0F}, {0x68, 0xF0}, {0x6B, 0xF0},
          {0x88, 0x30}, {0x8B, 0x30}, {0xE8, 0x02}, {0xEB, 0x03}, {0xC3, 0x01}}},
        {0, &intro::patch_a,
         {{0x20, 0xC1}, {0x23, 0xC1}, {0x40, 0xC0}, {0x43, 0xC0}, {0x60, 0xF6}, {0x63, 0xF6},
          {0x80, 0x35}, {0x83, 0x35}, {0xE0, 0x03}, {0xE3, 0x03}, {0xC0, 0x07}}},
        {8, &intro::patch_b,
         {{0x32, 0xC3}, {0x35, 0xC3}, {0x52, 0x0F}, {0x55, 0x0F}, {0x72, 0xF0}, {0x75, 0xF0},
          {0x92, 0x30}, {0x95, 0x30}, {0xF2, 0x02}, {0xF5, 0x03}, {0xC8, 0x01}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        recorder.clear();
        intro::fm_load_patch(c.channel, *c.patch);
        EXPECT_EQ(recorder.opl, c.writes) << "channel " << int{c.channel};
    }
}

TEST_F(SoundTest, NoteOnSetsTheKeyBitAndNoteOffClearsBothFrequencyRegisters) {
    // The low byte 0x63 goes to 0xA0 + channel, then the high byte 0x06 with key bit 0x20 to 0xB0
    // + channel, giving 0x26.
    intro::fm_note_on(1, 0x0663);
    EXPECT_EQ(recorder.opl, (std::vector<OplWrite>{{0xA1, 0x63}, {0xB1, 0x26}}));
    recorder.clear();
    intro::fm_note_off(0, 0);
    EXPECT_EQ(recorder.opl, (std::vector<OplWrite>{{0xA0, 0x00}, {0xB0, 0x00}}));
}

}  // namespace
