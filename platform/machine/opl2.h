#pragma once
// The OPL2 on the bus: a write to 0x388 latches the register index, a write to 0x389
// sets that register; a read of 0x388 gives the status (their bits are drawn in
// platform/opl2_registers.h). It keeps a copy of every register as written; the sound
// itself comes from an emulated chip (OplChip), rendered in virtual time up to each
// write's exact sample.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine/machine_observer.h"
#include "platform/machine/opl_chip.h"
#include "platform/machine/virtual_time.h"
#include "platform/opl2_registers.h"
#include "platform/platform.h"

namespace platform::pc {

struct Opl2 {
    uint8_t index = 0;
    std::array<uint8_t, 256> registers{};
    bool written = false;           // any register written yet: until then the chip is silent
    int64_t samples_made = 0;       // of the chip's output, at opl_sample_rate_hz
    std::unique_ptr<OplChip> chip;  // null where no sound is taken: the registers alone
    std::vector<int16_t> scratch;   // one block of samples on its way to the observers

    // Its ports: 0x388 and 0x389. A data write is rendered up to, then told to the
    // observers.
    static constexpr bool claims(uint16_t port) { return port == port::opl_index || port == port::opl_data; }
    uint8_t read_port(uint16_t port) const {
        return port == port::opl_index ? opl2::status_register(false, false) : uint8_t{0xFF};
    }
    void write_port(uint16_t port, uint8_t value, VirtualTime now, const std::vector<MachineObserver*>& observers) {
        if (port == port::opl_index)
            index = value;
        else
            write_data(value, now, observers);
    }
    void write_data(uint8_t value, VirtualTime now, const std::vector<MachineObserver*>& observers);
    // The chip's samples up to time t, handed to the observers in blocks, in order.
    void render_until(VirtualTime t, const std::vector<MachineObserver*>& observers);
};

}  // namespace platform::pc
