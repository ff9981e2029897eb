/*
 * Searches the claims in order and lets the first match answer; an unclaimed port reads 0xFF and
 * its writes are dropped.
 */
#include "platform/machine/port_bus.h"

namespace platform::host {

uint8_t PortBus::read(uint16_t port) const {
    for (const auto& [claimed, reader] : readers_)
        if (claimed == port) return reader();
    return 0xFF;
}

void PortBus::write(uint16_t port, uint8_t value) const {
    for (const auto& [claimed, writer] : writers_)
        if (claimed == port) {
            writer(value);
            return;
        }
}

}  // namespace platform::host
