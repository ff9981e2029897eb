// The OPL2's register map: each channel's two operators at the offsets the chip gives
// them, and the register numbers the chip has, at the edges of every group.

#include "platform/opl2_registers.h"

#include <gtest/gtest.h>

namespace {

namespace opl2 = platform::opl2;

// Checks the register arithmetic from both directions against numbers written out by hand, so that
// an error shared by two helpers cannot cancel itself out. The first test goes from channel to
// operator offset to register number and back again. The second starts from the register number
// and asks which group claims it, first at chosen edges and then by counting over the whole 8-bit
// range.
TEST(Opl2Registers, EachChannelsOperatorsSitAtTheChipsOffsets) {
    const uint8_t modulators[] = {0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};
    const uint8_t carriers[] = {0x03, 0x04, 0x05, 0x0B, 0x0C, 0x0D, 0x13, 0x14, 0x15};
    for (uint8_t channel = 0; channel < opl2::channel_count; ++channel) {
        SCOPED_TRACE(int{channel});
        EXPECT_EQ(opl2::modulator_offset(channel), modulators[channel]);
        EXPECT_EQ(opl2::modulator_offset(channel) + opl2::carrier_offset, carriers[channel]);
        EXPECT_TRUE(opl2::is_operator_offset(modulators[channel]));
        EXPECT_TRUE(opl2::is_operator_offset(carriers[channel]));
    }
    // The group's base plus the operator's offset: 0x40 + 0x15 = 0x55. The two checks after it
    // split the number into the same parts again.
    const uint8_t channel_8_carrier_level = opl2::operator_register(opl2::operator_level, carriers[8]);
    EXPECT_EQ(channel_8_carrier_level, 0x55);
    EXPECT_EQ(opl2::operator_group(channel_8_carrier_level), opl2::operator_level);
    EXPECT_EQ(opl2::operator_offset(channel_8_carrier_level), 0x15);
    EXPECT_EQ(opl2::channel_register(opl2::feedback_connection, 8), 0xC8);
    EXPECT_EQ(opl2::channel_offset(0xC8), 8);
}

TEST(Opl2Registers, TheChipHasItsControlsFiveOperatorGroupsAndThreeChannelGroups) {
    struct Case {
        uint8_t reg;
        bool chip, operator_register, channel_register;
    };
    // Entries sit on both sides of each edge: 0x25 ends a run of six operators, 0x26 and 0x27 fall
    // in the gap, 0x28 starts the next run. 0xBD lies past the last channel register 0xB8, yet
    // belongs to the chip's controls.
    const Case cases[] = {
        {0x00, false, false, false}, {0x01, true, false, false},  {0x04, true, false, false},
        {0x05, false, false, false}, {0x08, true, false, false},  {0x09, false, false, false},
        {0x1F, false, false, false}, {0x20, false, true, false},  {0x25, false, true, false},
        {0x26, false, false, false}, {0x27, false, false, false}, {0x28, false, true, false},
        {0x35, false, true, false},  {0x36, false, false, false}, {0x38, false, false, false},
        {0x55, false, true, false},  {0x75, false, true, false},  {0x95, false, true, false},
        {0x96, false, false, false}, {0xA0, false, false, true},  {0xA8, false, false, true},
        {0xA9, false, false, false}, {0xB8, false, false, true},  {0xB9, false, false, false},
        {0xBD, true, false, false},  {0xBE, false, false, false}, {0xC8, false, false, true},
        {0xC9, false, false, false}, {0xD0, false, false, false}, {0xE0, false, true, false},
        {0xF5, false, true, false},  {0xF6, false, false, false}, {0xFF, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.reg});
        EXPECT_EQ(opl2::is_chip_register(c.reg), c.chip);
        EXPECT_EQ(opl2::is_operator_register(c.reg), c.operator_register);
        EXPECT_EQ(opl2::is_channel_register(c.reg), c.channel_register);
        EXPECT_EQ(opl2::is_register(c.reg), c.chip || c.operator_register || c.channel_register);
    }
    // The count, 6 + 90 + 27 = 123, catches a stray or lost register that the cases above do not
    // sample.
    int registers = 0;
    // An int counter, because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int reg = 0; reg < 256; ++reg) registers += opl2::is_register(static_cast<uint8_t>(reg));
    EXPECT_EQ(registers, 6 + 5 * 18 + 3 * 9);
}

}  // namespace
