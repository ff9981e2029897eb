// The OPL2 as libadplug's YM3812 core emulates it, at the chip's own rate of 49716 Hz,
// where it is exact.

#include <adplug/emuopl.h>

#include "platform/machine/opl/opl_cores.h"

namespace platform::pc {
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

std::unique_ptr<OplChip> make_ym3812_opl2() { return std::make_unique<Ym3812>(); }

}  // namespace platform::pc
