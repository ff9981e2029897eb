// The emulated OPL2 from libadplug, at the chip's own rate of 49716 Hz, where both
// cores are exact: its Nuked OPL3 core, left in its OPL2-compatible mode (the OPL3
// extensions stay off until register 0x105 enables them, which no OPL2 program writes),
// and its YM3812 core.

#include "platform/machine/opl_chip.h"

#include <adplug/emuopl.h>
extern "C" {
#include <adplug/nukedopl.h>
}

#include "platform/machine/host_error.h"

namespace platform::host {
namespace {

constexpr int chip_rate_hz = static_cast<int>(opl_sample_rate_hz);

// Nuked's own calls rather than its adplug wrapper: the wrapper queues writes and
// spaces them two samples apart and resamples its output, where this chip applies each
// write at once, on the sample the machine renders it at, and makes samples one by one.
class NukedOpl2 final : public OplChip {
public:
    NukedOpl2() { OPL3_Reset(&chip_, chip_rate_hz); }
    void write(uint8_t reg, uint8_t value) override { OPL3_WriteReg(&chip_, reg, value); }
    void generate(int16_t* samples, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            Bit16s stereo[2];
            OPL3_Generate(&chip_, stereo);
            // In OPL2 mode both outputs carry every channel; the right one lags the
            // left by one sample, so the left is the chip's mono output.
            samples[i] = stereo[0];
        }
    }

private:
    opl3_chip chip_{};
};

class Ym3812 final : public OplChip {
public:
    void write(uint8_t reg, uint8_t value) override { chip_.write(reg, value); }
    void generate(int16_t* samples, size_t count) override { chip_.update(samples, static_cast<int>(count)); }

private:
    CEmuopl chip_{chip_rate_hz, true, false};  // 16-bit mono
};

}  // namespace

std::unique_ptr<OplChip> make_opl_chip(const std::string& core) {
    if (core == "nuked") return std::make_unique<NukedOpl2>();
    if (core == "ym3812") return std::make_unique<Ym3812>();
    throw HostError("unknown --opl core '" + core + "': use nuked or ym3812");
}

}  // namespace platform::host
