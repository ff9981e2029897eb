// The OPL2 as libadplug's Nuked OPL3 core emulates it, left in its OPL2-compatible mode
// (the OPL3 extensions stay off until register 0x105 enables them, which no OPL2 program
// writes). Plain C with no other part of libadplug, so that the browser build compiles
// it from adplug's source alone.

#include "platform/machine/opl/opl_cores.h"

extern "C" {
#include <adplug/nukedopl.h>
}

namespace platform::pc {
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

}  // namespace

std::unique_ptr<OplChip> make_nuked_opl2() { return std::make_unique<NukedOpl2>(); }

}  // namespace platform::pc
