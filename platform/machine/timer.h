#pragma once
// Channel 0 of the programmable interval timer, whose periods end in IRQ 0, and the
// interrupt controller's state for that one line.

#include <cstdint>

#include "platform/machine/virtual_time.h"
#include "platform/platform.h"

namespace platform::pc {

// Mode/command register (port 0x43, write):
//
//   xx------  channel 0 to 2 (3: read-back command)
//   --xx----  access: 0 latch the count, 1 low byte only, 2 high byte only,
//             3 low byte then high byte
//   ----xxx-  operating mode 0 to 5 (channel 0 is taken to run periodically in any)
//   -------x  BCD counting (not modelled)
constexpr uint8_t pit_command_channel(uint8_t command) { return static_cast<uint8_t>(command >> 6); }
constexpr uint8_t pit_command_access(uint8_t command) { return static_cast<uint8_t>((command >> 4) & 0x3); }
inline constexpr uint8_t pit_access_low_then_high = 3;

struct IntervalTimer {
    uint32_t divisor = 65536;
    VirtualTime epoch = 0;      // when the divisor was loaded
    int64_t periods_ended = 0;  // since then
    bool expects_high_byte = false;
    uint8_t low_byte = 0;

    VirtualTime next_period_end() const { return epoch + (periods_ended + 1) * timer_period(divisor); }
    void write_command(uint8_t command);
    // A byte of the divisor through port 0x40, low byte first; the count restarts from
    // now once the high byte is in.
    void write_divisor_byte(uint8_t value, VirtualTime now);

    // Its ports: 0x43 to the command register, 0x40 to channel 0's divisor.
    static constexpr bool claims(uint16_t port) { return port == port::pit_command || port == port::pit_channel0; }
    void write_port(uint16_t port, uint8_t value, VirtualTime now) {
        if (port == port::pit_command)
            write_command(value);
        else
            write_divisor_byte(value, now);
    }
};

// IRQ 0 at the interrupt controller: one request held while the line is masked by the
// interrupt flag or still in service, until the handler's end of interrupt.
struct InterruptController {
    bool irq0_pending = false;
    bool irq0_in_service = false;

    void raise_irq0() { irq0_pending = true; }
    // A request waits and no interrupt is in service: the processor may take it.
    bool irq0_ready() const { return irq0_pending && !irq0_in_service; }
    // The processor takes the request: it is in service until the end of interrupt.
    void acknowledge_irq0() {
        irq0_pending = false;
        irq0_in_service = true;
    }
    // Its port: 0x20, where the end of interrupt (0x20) frees the line for the next request.
    static constexpr bool claims(uint16_t port) { return port == port::pic_command; }
    void write_port(uint16_t /*port*/, uint8_t value) {
        if (value == end_of_interrupt) irq0_in_service = false;
    }
};

}  // namespace platform::pc
