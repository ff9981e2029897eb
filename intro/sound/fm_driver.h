#pragma once
// The OPL2 FM synthesizer driver: one register write with its fixed bus delays, the
// reset, the loading of an instrument into a channel, and a note's start and end. It
// keeps no state; its only data are the constant tables below.

#include <array>
#include <cstdint>

namespace intro {

// Offset of each channel's modulator operator within a per-operator register group;
// its carrier is 3 further on. The register map's modulator_offset() as a table, which
// costs the DOS build fewer bytes than working it out.
inline constexpr std::array<uint8_t, 9> OperatorOffsets{0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12};

// An instrument: the values for registers 0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80,
// 0x83, 0xE0 and 0xE3 plus the channel's modulator offset, then 0xC0 plus the channel.
struct FmPatch {
    std::array<uint8_t, 11> bytes{};
};

// Patch A, on channel 0: multiplier 1, attack 15, decay 6, waveform 3, feedback 3, both
// operators heard.
inline constexpr FmPatch patch_a{{0xC1, 0xC1, 0xC0, 0xC0, 0xF6, 0xF6, 0x35, 0x35, 0x03, 0x03, 0x07}};
// Patch B, on channels 1 to 3: multiplier 3, 11.25 dB down, no decay, waveforms 2 and 3.
inline constexpr FmPatch patch_b{{0xC3, 0xC3, 0x0F, 0x0F, 0xF0, 0xF0, 0x30, 0x30, 0x02, 0x03, 0x01}};

// A frequency word: bits 0-9 the F-number, bits 10-12 the block. Its low byte goes to
// register 0xA0 + channel, its high byte to 0xB0 + channel with the key-on bit.

void fm_write(uint8_t reg, uint8_t value);
void fm_reset();
void fm_load_patch(uint8_t channel, const FmPatch& patch);
void fm_note_on(uint8_t channel, uint16_t frequency_word);
void fm_note_off(uint8_t channel, uint16_t frequency_word);

}  // namespace intro
