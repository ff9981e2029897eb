// The emulated OPL2 from libadplug, at the chip's own rate of 49716 Hz, where both
// cores are exact: its Nuked OPL3 core (nuked_opl2.cpp) and its YM3812 core.

#include "platform/machine/opl_chip.h"

#include <adplug/emuopl.h>

#include "platform/machine/host_error.h"

namespace platform::host {
namespace {

constexpr int chip_rate_hz = static_cast<int>(opl_sample_rate_hz);

class Ym3812 final : public OplChip {
public:
    void write(uint8_t reg, uint8_t value) override { chip_.write(reg, value); }
    void generate(int16_t* samples, size_t count) override { chip_.update(samples, static_cast<int>(count)); }

private:
    CEmuopl chip_{chip_rate_hz, true, false};  // 16-bit mono
};

}  // namespace

std::unique_ptr<OplChip> make_opl_chip(const std::string& core) {
    if (core == "nuked") return make_nuked_opl2();
    if (core == "ym3812") return std::make_unique<Ym3812>();
    throw HostError("unknown --opl core '" + core + "': use nuked or ym3812");
}

}  // namespace platform::host
