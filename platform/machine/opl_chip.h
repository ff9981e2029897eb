#pragma once
// An emulated OPL2 chip: register writes in, mono 16-bit samples out at the chip's own
// rate of 49716 Hz. The machine renders up to each write's exact sample before it
// applies the write.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::host {

// The chip's own sample rate: its 3.579545 MHz clock divided by 72.
inline constexpr int64_t opl_sample_rate_hz = 49716;

class OplChip {
public:
    virtual ~OplChip() = default;
    virtual void write(uint8_t reg, uint8_t value) = 0;
    virtual void generate(int16_t* samples, size_t count) = 0;
};

// The Nuked core, the default; the only one in the browser build.
std::unique_ptr<OplChip> make_nuked_opl2();

// The emulated chip for --opl CORE ("nuked" or "ym3812").
std::unique_ptr<OplChip> make_opl_chip(const std::string& core);

}  // namespace platform::host
