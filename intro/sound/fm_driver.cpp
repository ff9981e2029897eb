#include "intro/sound/fm_driver.h"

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

constexpr uint8_t last_reset_register = 0xF4;  // 0xF5, channel 8's carrier waveform, is left alone
constexpr uint8_t waveform_control = 0x01;
constexpr uint8_t waveform_select_enable = 0x20;
constexpr uint8_t note_select = 0x08;
constexpr uint8_t rhythm_control = 0xBD;

constexpr uint8_t frequency_low = 0xA0;
constexpr uint8_t frequency_high = 0xB0;
constexpr uint8_t feedback_connection = 0xC0;

// The per-operator register of each patch byte but the last, modulator then carrier.
constexpr std::array<uint8_t, 10> patch_operator_registers{0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3};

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
    fm_write(waveform_control, waveform_select_enable);
    fm_write(note_select, 0x00);
    fm_write(rhythm_control, 0x00);
}

void fm_load_patch(uint8_t channel, const FmPatch& patch) {
    const uint8_t op = OperatorOffsets[channel];
    for (std::size_t i = 0; i < patch_operator_registers.size(); ++i)
        fm_write(static_cast<uint8_t>(patch_operator_registers[i] + op), patch.bytes[i]);
    fm_write(static_cast<uint8_t>(feedback_connection + channel), patch.bytes.back());
}

void fm_note_on(uint8_t channel, uint16_t frequency_word) {
    fm_write(static_cast<uint8_t>(frequency_low + channel), low_byte(frequency_word));
    fm_write(static_cast<uint8_t>(frequency_high + channel), high_byte(frequency_word) | key_on_bit);
}

void fm_note_off(uint8_t channel, uint16_t frequency_word) {
    fm_write(static_cast<uint8_t>(frequency_low + channel), low_byte(frequency_word));
    fm_write(static_cast<uint8_t>(frequency_high + channel), high_byte(frequency_word));
}

}  // namespace intro
