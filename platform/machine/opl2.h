#pragma once
// The OPL2 on the bus: a write to 0x388 latches the register index, a write to 0x389
// sets that register; a read of 0x388 gives the status. It keeps a copy of every
// register as written; the sound itself comes from an emulated chip (OplChip), rendered
// in virtual time up to each write's exact sample.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine/machine_clock.h"
#include "platform/machine/machine_observer.h"
#include "platform/machine/opl_chip.h"
#include "platform/machine/port_bus.h"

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

struct Opl2 {
    uint8_t index = 0;
    std::array<uint8_t, 256> registers{};
    bool written = false;           // any register written yet: until then the chip is silent
    int64_t samples_made = 0;       // of the chip's output, at opl_sample_rate_hz
    std::unique_ptr<OplChip> chip;  // null where no sound is taken: the registers alone
    std::vector<int16_t> scratch;   // one block of samples on its way to the observers

    // 0x388 and 0x389; a data write is rendered up to, then told to the observers.
    void attach_ports(PortBus& bus, const MachineClock& clock, const std::vector<MachineObserver*>& observers);
    // The chip's samples up to time t, handed to the observers in blocks, in order.
    void render_until(VirtualTime t, const std::vector<MachineObserver*>& observers);
    void write_data(uint8_t value, VirtualTime now, const std::vector<MachineObserver*>& observers);
};

}  // namespace platform::host
