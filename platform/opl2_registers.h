#pragma once
// The OPL2's registers as a program writes them through ports 0x388 (index) and 0x389
// (data), and its status as port 0x388 reads it: the one bit map of the chip, for the
// programs' drivers that set the bits, and the machine, the captures and tests that
// decode them.
//
// Register numbers:
//
//   ggg-----  ---ooooo   operator registers: the group (0x20, 0x40, 0x60, 0x80, 0xE0)
//                        and the operator's offset in it
//   gggg----  ----cccc   channel registers: the group (0xA0, 0xB0, 0xC0) and the
//                        channel, 0 to 8
//
// The 18 operators' offsets, in three rows of 8 of which six are used:
//
//   ---rr---  row 0 to 2;  -----ccc  column 0 to 5: columns 0 to 2 hold the modulators
//             of channels 3 × row + column, columns 3 to 5 their carriers
//
//   channel     0     1     2     3     4     5     6     7     8
//   modulator   0x00  0x01  0x02  0x08  0x09  0x0A  0x10  0x11  0x12
//   carrier     0x03  0x04  0x05  0x0B  0x0C  0x0D  0x13  0x14  0x15
//
// Registers (op: an operator's offset; ch: a channel):
//
//   0x01         --x-----  waveform select enable: lets 0xE0 choose a waveform
//   0x02         xxxxxxxx  timer 1 count;  0x03  xxxxxxxx  timer 2 count
//   0x04         x-------  IRQ reset;  -x------  timer 1 masked;  --x-----  timer 2
//                masked;  ------x-  timer 2 started;  -------x  timer 1 started
//   0x08         x-------  composite sine mode;  -x------  note select
//   0x20 + op    x-------  tremolo;  -x------  vibrato;  --x-----  sustain held;
//                ---x----  key scale rate;  ----xxxx  frequency multiplier
//   0x40 + op    xx------  key scale level;  --xxxxxx  attenuation, 0.75 dB a step
//   0x60 + op    xxxx----  attack rate;  ----xxxx  decay rate
//   0x80 + op    xxxx----  sustain level;  ----xxxx  release rate
//   0xA0 + ch    xxxxxxxx  F-number, bits 0-7
//   0xB0 + ch    --x-----  key on;  ---xxx--  block;  ------xx  F-number, bits 8-9
//   0xBD         x-------  tremolo depth;  -x------  vibrato depth;  --x-----  rhythm
//                mode;  ---xxxxx  bass drum, snare, tom-tom, cymbal, hi-hat
//   0xC0 + ch    ----xxx-  feedback;  -------x  connection: 1 both operators heard
//   0xE0 + op    ------xx  waveform
//
// No other register number names anything: writes to one change nothing.
//
// Status (port 0x388, read):
//
//   x-------  IRQ: timer 1 or timer 2 expired
//   -x------  timer 1 expired
//   --x-----  timer 2 expired
//   ---xxxxx  0b00110 on an OPL2 (an OPL3 reads 0 here)

#include <cstdint>

namespace platform::opl2 {

// Register numbers, or the first of a group.
inline constexpr uint8_t waveform_select = 0x01;
inline constexpr uint8_t timer1_count = 0x02;
inline constexpr uint8_t timer2_count = 0x03;
inline constexpr uint8_t timer_control = 0x04;
inline constexpr uint8_t note_select = 0x08;
inline constexpr uint8_t operator_flags = 0x20;
inline constexpr uint8_t operator_level = 0x40;
inline constexpr uint8_t attack_decay = 0x60;
inline constexpr uint8_t sustain_release = 0x80;
inline constexpr uint8_t frequency_low = 0xA0;
inline constexpr uint8_t key_block_frequency = 0xB0;
inline constexpr uint8_t rhythm = 0xBD;
inline constexpr uint8_t feedback_connection = 0xC0;
inline constexpr uint8_t waveform = 0xE0;

inline constexpr uint8_t carrier_offset = 3;  // a carrier's offset from its modulator's
inline constexpr uint8_t channel_count = 9;

// Operator registers.
constexpr uint8_t operator_register(uint8_t group, uint8_t offset) { return static_cast<uint8_t>(group + offset); }
constexpr uint8_t operator_group(uint8_t reg) { return reg & 0xE0; }
constexpr uint8_t operator_offset(uint8_t reg) { return reg & 0x1F; }
constexpr bool is_operator_group(uint8_t group) {
    return group == operator_flags || group == operator_level || group == attack_decay || group == sustain_release ||
           group == waveform;
}

// The operators' offsets.
constexpr uint8_t offset_row(uint8_t offset) { return offset >> 3; }
constexpr uint8_t offset_column(uint8_t offset) { return offset & 0x7; }
constexpr bool is_operator_offset(uint8_t offset) { return offset_row(offset) < 3 && offset_column(offset) < 6; }
constexpr uint8_t modulator_offset(uint8_t channel) { return static_cast<uint8_t>((channel / 3) << 3 | (channel % 3)); }

constexpr bool is_operator_register(uint8_t reg) {
    return is_operator_group(operator_group(reg)) && is_operator_offset(operator_offset(reg));
}

// Channel registers.
constexpr uint8_t channel_register(uint8_t group, uint8_t channel) { return static_cast<uint8_t>(group + channel); }
constexpr uint8_t channel_group(uint8_t reg) { return reg & 0xF0; }
constexpr uint8_t channel_offset(uint8_t reg) { return reg & 0x0F; }
constexpr bool is_channel_group(uint8_t group) {
    return group == frequency_low || group == key_block_frequency || group == feedback_connection;
}
constexpr bool is_channel_register(uint8_t reg) {
    return is_channel_group(channel_group(reg)) && channel_offset(reg) < channel_count;
}

// The registers of the whole chip.
constexpr bool is_chip_register(uint8_t reg) {
    return reg == waveform_select || reg == timer1_count || reg == timer2_count || reg == timer_control ||
           reg == note_select || reg == rhythm;
}

// Any register the chip has.
constexpr bool is_register(uint8_t reg) {
    return is_chip_register(reg) || is_operator_register(reg) || is_channel_register(reg);
}

// Register 0x01.
inline constexpr uint8_t waveform_select_enable = 0x20;

// Register 0xB0 + channel.
inline constexpr uint8_t key_on_bit = 0x20;
constexpr bool is_key_block_frequency(uint8_t reg) {
    return channel_group(reg) == key_block_frequency && channel_offset(reg) < channel_count;
}
constexpr bool key_on(uint8_t value) { return (value & key_on_bit) != 0; }
// The block and the F-number's high bits, bits 10-12 and 8-9 of a frequency word.
constexpr uint8_t block_and_frequency_high(uint8_t value) { return value & 0x1F; }
constexpr uint8_t key_block_frequency_value(bool key_on, uint8_t block, uint16_t f_number) {
    return static_cast<uint8_t>((key_on ? key_on_bit : 0) | (block & 0x7) << 2 | (f_number >> 8 & 0x3));
}

// The status register.
inline constexpr uint8_t status_irq_bit = 0x80;
inline constexpr uint8_t status_timer1_bit = 0x40;
inline constexpr uint8_t status_timer2_bit = 0x20;
inline constexpr uint8_t status_low_bits = 0x06;
constexpr uint8_t status_register(bool timer1_expired, bool timer2_expired) {
    const uint8_t timers =
        static_cast<uint8_t>((timer1_expired ? status_timer1_bit : 0) | (timer2_expired ? status_timer2_bit : 0));
    return static_cast<uint8_t>((timers ? status_irq_bit : 0) | timers | status_low_bits);
}

}  // namespace platform::opl2
