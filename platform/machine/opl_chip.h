#pragma once
// An emulated OPL2 chip: register writes in, mono 16-bit samples out at the chip's own
// rate of 49716 Hz. The machine renders up to each write's exact sample before it
// applies the write. The cores are a table by name, holding the ones this build links.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform::pc {

// The chip's own sample rate: its 3.579545 MHz clock divided by 72.
inline constexpr int64_t opl_sample_rate_hz = 49716;

class OplChip {
public:
    virtual ~OplChip() = default;
    virtual void write(uint8_t reg, uint8_t value) = 0;
    virtual void generate(int16_t* samples, size_t count) = 0;
};

// One emulation core, as --opl names it.
struct OplCore {
    const char* name;
    std::unique_ptr<OplChip> (*make)();
};

// The cores this build links, the default first.
std::span<const OplCore> opl_cores();

// The cores' names for a message: "nuked or ym3812", or with the default marked,
// "nuked (default) or ym3812".
std::string opl_core_names(bool mark_default);

// The emulated chip of the core with this name; a name no core has is a HostError.
std::unique_ptr<OplChip> make_opl_chip(std::string_view core);
// The default core's chip: a direct call, for a front end that offers no choice.
std::unique_ptr<OplChip> make_default_opl_chip();

}  // namespace platform::pc
