/*
 * Assembles channel 0's divisor from two successive byte writes, low first, and restarts the
 * period count when the second arrives.
 */
#include "platform/machine/timer.h"

#include "platform/word_bytes.h"

namespace platform::pc {

void IntervalTimer::write_command(uint8_t command) {
    if (pit_command_channel(command) == 0 && pit_command_access(command) == pit_access_low_then_high)
        expects_high_byte = false;
}

void IntervalTimer::write_divisor_byte(uint8_t value, VirtualTime now) {
    if (!expects_high_byte) {
        low_byte = value;
        expects_high_byte = true;
        return;
    }
    expects_high_byte = false;
    const uint16_t written = word_of(low_byte, value);
    // A written 0 stands for 65536, which 16 bits cannot hold.
    divisor = written == 0 ? 65536 : written;
    epoch = now;  // the new count starts a fresh period
    periods_ended = 0;
}

}  // namespace platform::pc
