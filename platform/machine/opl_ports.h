#pragma once
// The OPL2's two ports: a write to 0x388 latches the register index, a write to 0x389
// sets that register; a read of 0x388 gives the status. The machine keeps a copy of
// every register as written; the sound itself comes from an emulated chip (OplChip).

#include <array>
#include <cstdint>

namespace platform::host {

// Status register (port 0x388, read):
//
//   x-------  IRQ: timer 1 or timer 2 expired
//   -x------  timer 1 expired
//   --x-----  timer 2 expired
//   ---xxxxx  0b00110 on an OPL2 (an OPL3 reads 0 here)
// The chip's timers are not modelled: no program here starts them.
inline constexpr uint8_t opl_status_irq_bit = 0x80;
inline constexpr uint8_t opl_status_timer1_bit = 0x40;
inline constexpr uint8_t opl_status_timer2_bit = 0x20;
inline constexpr uint8_t opl2_status_low_bits = 0x06;
constexpr uint8_t opl_status_register(bool timer1_expired, bool timer2_expired) {
    const uint8_t timers = static_cast<uint8_t>((timer1_expired ? opl_status_timer1_bit : 0) |
                                                (timer2_expired ? opl_status_timer2_bit : 0));
    return static_cast<uint8_t>((timers ? opl_status_irq_bit : 0) | timers | opl2_status_low_bits);
}

struct OplPorts {
    uint8_t index = 0;
    std::array<uint8_t, 256> registers{};
    bool written = false;      // any register written yet: until then the chip is silent
    int64_t samples_made = 0;  // of the chip's output, at opl_sample_rate_hz
};

}  // namespace platform::host
