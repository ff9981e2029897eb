#pragma once
// The OPL2's registers as a program writes them through ports 0x388 (index) and 0x389
// (data), and its status as port 0x388 reads it: the one bit map of the chip, for the
// programs' drivers that set the bits, and the machine and tests that decode them.
//
// Registers (operator registers: the group plus the operator's offset 0x00 to 0x15;
// channel registers: the group plus the channel 0 to 8):
//
//   0x01         --x-----  waveform select enable: lets 0xE0 choose a waveform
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
// A channel's modulator is at an operator offset of its own; its carrier is 3 further on.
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

inline constexpr uint8_t carrier_offset = 3;
inline constexpr uint8_t channel_count = 9;

// Register 0x01.
inline constexpr uint8_t waveform_select_enable = 0x20;

// Register 0xB0 + channel.
inline constexpr uint8_t key_on_bit = 0x20;
constexpr bool is_key_block_frequency(uint8_t reg) {
    return reg >= key_block_frequency && reg < key_block_frequency + channel_count;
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
