#include "intro/sound/fm_driver.h"

#include "platform/opl2_registers.h"
#include "platform/platform.h"
#include "platform/word_bytes.h"

namespace intro {
namespace {

using platform::high_byte;
using platform::low_byte;

// The chip needs time between the index and the data write and after the data write;
// reads of the status port are the bus cycles that give it, whatever the processor's
// speed. The status itself is never looked at.
constexpr int reads_after_index = 6;
constexpr int reads_after_data = 35;
constexpr int busy_loop_steps = 20;

namespace opl2 = platform::opl2;

// The reset writes every register up to the last but one; the last, channel 8's carrier
// waveform, is left alone.
constexpr uint8_t last_reset_register =
    static_cast<uint8_t>(opl2::operator_register(opl2::waveform, opl2::modulator_offset(8) + opl2::carrier_offset) - 1);

// The per-operator register of each patch byte but the last, modulator then carrier, of
// the channel whose modulator has offset 0; another channel's are its offset further on.
constexpr uint8_t carrier(uint8_t group) { return opl2::operator_register(group, opl2::carrier_offset); }
constexpr std::array<uint8_t, 10> patch_operator_registers{
    opl2::operator_flags, carrier(opl2::operator_flags), opl2::operator_level,  carrier(opl2::operator_level),
    opl2::attack_decay,   carrier(opl2::attack_decay),   opl2::sustain_release, carrier(opl2::sustain_release),
    opl2::waveform,       carrier(opl2::waveform)};

void read_status(int times) {
    for (int i = 0; i < times; ++i) static_cast<void>(platform::in_port(platform::port::opl_index));
}

void busy_loop(int steps) {
    volatile int count = steps;
    while (count != 0) count = count - 1;
}

}  // namespace

void fm_write(uint8_t reg, uint8_t value) {
    platform::out_port(platform::port::opl_index, reg);
    read_status(reads_after_index);
    platform::out_port(platform::port::opl_data, value);
    read_status(reads_after_data);
    busy_loop(busy_loop_steps);
}

void fm_reset() {
    for (unsigned reg = 0; reg <= last_reset_register; ++reg) fm_write(static_cast<uint8_t>(reg), 0x00);
    fm_write(opl2::waveform_select, opl2::waveform_select_enable);
    fm_write(opl2::note_select, 0x00);
    fm_write(opl2::rhythm, 0x00);
}

void fm_load_patch(uint8_t channel, const FmPatch& patch) {
    const uint8_t op = OperatorOffsets[channel];
    for (std::size_t i = 0; i < patch_operator_registers.size(); ++i)
        fm_write(opl2::operator_register(patch_operator_registers[i], op), patch.bytes[i]);
    fm_write(opl2::channel_register(opl2::feedback_connection, channel), patch.bytes.back());
}

void fm_note_on(uint8_t channel, uint16_t frequency_word) {
    fm_write(opl2::channel_register(opl2::frequency_low, channel), low_byte(frequency_word));
    fm_write(opl2::channel_register(opl2::key_block_frequency, channel), high_byte(frequency_word) | opl2::key_on_bit);
}

void fm_note_off(uint8_t channel, uint16_t frequency_word) {
    fm_write(opl2::channel_register(opl2::frequency_low, channel), low_byte(frequency_word));
    fm_write(opl2::channel_register(opl2::key_block_frequency, channel), high_byte(frequency_word));
}

}  // namespace intro
