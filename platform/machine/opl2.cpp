#include "platform/machine/opl2.h"

#include <algorithm>

namespace platform::pc {

void Opl2::write_data(uint8_t value, VirtualTime now, const std::vector<MachineObserver*>& observers) {
    render_until(now, observers);
    registers[index] = value;
    written = true;
    if (chip) chip->write(index, value);
    for (auto* observer : observers) observer->on_opl_write(now, index, value);
}

void Opl2::render_until(VirtualTime t, const std::vector<MachineObserver*>& observers) {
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
        for (auto* observer : observers) observer->on_audio(scratch.data(), count);
    }
}

}  // namespace platform::pc
