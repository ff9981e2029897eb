// Synthesis of the emulated OPL2, each core with the four voices of intro's tune
// sounding: seconds of sound made per second of CPU (the rate "sound_seconds"). A window
// needs well over 1 to keep up in real time; headless captures go that many times
// faster than real time.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/opl_chip.h"
#include "platform/word_bytes.h"

namespace {

using platform::pc::Machine;

// Channels 0 to 3 as intro loads them (its first instrument on channel 0, its second
// on 1 to 3) with a note keyed on in each.
void start_four_voices(platform::pc::OplChip& chip) {
    struct Patch {
        uint8_t bytes[11];
    };
    const Patch first{{0xC1, 0xC1, 0xC0, 0xC0, 0xF6, 0xF6, 0x35, 0x35, 0x03, 0x03, 0x07}};
    const Patch second{{0xC3, 0xC3, 0x0F, 0x0F, 0xF0, 0xF0, 0x30, 0x30, 0x02, 0x03, 0x01}};
    const uint8_t operator_registers[10] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3};
    const uint8_t modulator_offsets[4] = {0x00, 0x01, 0x02, 0x08};
    const uint16_t words[4] = {0x056B, 0x0663, 0x056B, 0x0663};
    chip.write(0x01, 0x20);
    for (uint8_t channel = 0; channel < 4; ++channel) {
        const Patch& patch = channel == 0 ? first : second;
        for (int i = 0; i < 10; ++i)
            chip.write(static_cast<uint8_t>(operator_registers[i] + modulator_offsets[channel]), patch.bytes[i]);
        chip.write(static_cast<uint8_t>(0xC0 + channel), patch.bytes[10]);
        chip.write(static_cast<uint8_t>(0xA0 + channel), platform::low_byte(words[channel]));
        chip.write(static_cast<uint8_t>(0xB0 + channel),
                   static_cast<uint8_t>(platform::high_byte(words[channel]) | 0x20));
    }
}

void BM_OplSynthesis(benchmark::State& state, const char* core) {
    auto chip = platform::pc::make_opl_chip(core);
    start_four_voices(*chip);
    constexpr size_t block = 4096;  // the machine renders at most this many samples at a time
    std::vector<int16_t> samples(block);
    for (auto _ : state) {
        chip->generate(samples.data(), block);
        benchmark::DoNotOptimize(samples.data());
    }
    const double seconds_made = static_cast<double>(state.iterations() * block) / platform::pc::opl_sample_rate_hz;
    state.counters["sound_seconds"] = benchmark::Counter(seconds_made, benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_OplSynthesis, nuked, "nuked");
BENCHMARK_CAPTURE(BM_OplSynthesis, ym3812, "ym3812");

}  // namespace
