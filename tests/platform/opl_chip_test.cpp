// The emulated OPL2 cores behind the machine: a write lands on its own sample, and a
// note sounds at the pitch its F-number, block and multiplier give.

#include "platform/machine/opl_chip.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/capture/capture.h"
#include "platform/machine/machine.h"
#include "platform/opl2_registers.h"
#include "platform/platform.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/sound_analysis.h"

namespace {

using namespace platform::pc;

struct SampleRecorder : MachineObserver {
    std::vector<int16_t> samples;
    void on_audio(const int16_t* s, size_t count) override { samples.insert(samples.end(), s, s + count); }
};

void opl_write(uint8_t reg, uint8_t value) {
    platform::out_port(platform::port::opl_index, reg);
    platform::out_port(platform::port::opl_data, value);
}

// A plain sine on channel 0: the modulator silenced, the carrier at full level with
// instant attack and no decay, multiplier 1; F-number 580 in block 4 is 440.0 Hz.
void key_on_sine() {
    opl_write(0x20, 0x21);  // sustain hold, multiplier 1
    opl_write(0x23, 0x21);
    opl_write(0x40, 0x3F);  // modulator silent
    opl_write(0x43, 0x00);
    opl_write(0x63, 0xF0);
    opl_write(0x83, 0x00);
    opl_write(0xC0, 0x00);
    opl_write(platform::opl2::frequency_low, 580 & 0xFF);
    opl_write(platform::opl2::key_block_frequency, platform::opl2::key_block_frequency_value(true, 4, 580));
}

class OplChipTest : public test_support::MachineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OplChipTest, AKeyOnSoundsFromItsOwnSampleAtThePitchOfItsFrequency) {
    SampleRecorder recorder;
    machine.add_observer(&recorder);
    machine.set_opl_chip(make_opl_chip(GetParam()));
    const VirtualTime key_on_time = units_per_second / 10 + 12345;
    machine.advance_to(key_on_time);
    key_on_sine();
    machine.advance_to(units_per_second + units_per_second / 10);

    const auto first_after = static_cast<size_t>(samples_until(key_on_time, opl_sample_rate_hz));
    ASSERT_EQ(recorder.samples.size(), static_cast<size_t>(opl_sample_rate_hz * 11 / 10));
    for (size_t i = 0; i < first_after; ++i) ASSERT_EQ(recorder.samples[i], 0) << "sample " << i;
    size_t first_sound = first_after;
    while (first_sound < recorder.samples.size() && recorder.samples[first_sound] == 0) ++first_sound;
    EXPECT_LE(first_sound - first_after, 4u) << "the chip's own pipeline is a few samples at most";

    const std::vector<int16_t> tone(recorder.samples.begin() + first_after + 4970, recorder.samples.end());
    EXPECT_GT(test_support::rms(tone), 1000);
    EXPECT_NEAR(test_support::peak_frequency(tone, 49716, 300, 600), 580 * 49716.0 / (1 << 16), 0.1);
}

// The machine spares the emulation until the first register write, which is exact only
// because a chip that was never written is silent.
TEST_P(OplChipTest, AChipNeverWrittenIsSilent) {
    const auto chip = make_opl_chip(GetParam());
    std::vector<int16_t> samples(static_cast<size_t>(opl_sample_rate_hz), 1);
    chip->generate(samples.data(), samples.size());
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), static_cast<long>(samples.size()));
}

std::vector<const char*> core_names() {
    std::vector<const char*> names;
    for (const OplCore& core : opl_cores()) names.push_back(core.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cores, OplChipTest, ::testing::ValuesIn(core_names()));

// The host build links both cores; the default, the one a run without --opl gets, first.
TEST(OplChip, TheTableNamesTheDefaultFirst) {
    const std::vector<const char*> names = core_names();
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), (std::vector<std::string>{"nuked", "ym3812"}));
    EXPECT_EQ(opl_core_names(true), "nuked (default) or ym3812");
}

TEST(OplChip, AnUnknownCoreIsAHostError) { EXPECT_THROW(make_opl_chip("opl4"), HostError); }

}  // namespace
