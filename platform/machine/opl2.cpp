#include "platform/machine/opl2.h"

#include <algorithm>

#include "platform/opl2_registers.h"

namespace platform::host {

void Opl2::attach_ports(PortBus& bus, const MachineClock& machine_clock,
                        const std::vector<MachineObserver*>& machine_observers) {
    clock = &machine_clock;
    observers = &machine_observers;
    bus.claim(port::opl_index, *this);
    bus.claim(port::opl_data, *this);
}

uint8_t Opl2::read_port(uint16_t port) { return port == port::opl_index ? opl2::status_register(false, false) : 0xFF; }

void Opl2::write_port(uint16_t port, uint8_t value) {
    if (port == port::opl_index) index = value;
    if (port == port::opl_data) write_data(value);
}

void Opl2::write_data(uint8_t value) {
    const VirtualTime now = clock->now();
    render_until(now);
    registers[index] = value;
    written = true;
    if (chip) chip->write(index, value);
    for (auto* observer : *observers) observer->on_opl_write(now, index, value);
}

void Opl2::render_until(VirtualTime t) {
    if (!chip) return;
    const int64_t due = samples_until(t, opl_sample_rate_hz);
    while (samples_made < due) {
        const size_t count = static_cast<size_t>(std::min<int64_t>(due - samples_made, 4096));
        scratch.resize(count);
        // A chip that no program has written to yet is silent, so the emulation is
        // spared the work (flag and trails never write to it).
        if (written)
            chip->generate(scratch.data(), count);
        else
            std::fill(scratch.begin(), scratch.end(), int16_t{0});
        samples_made += static_cast<int64_t>(count);
        for (auto* observer : *observers) observer->on_audio(scratch.data(), count);
    }
}

}  // namespace platform::host
