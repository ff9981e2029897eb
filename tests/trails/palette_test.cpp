// The ramps, the DAC writes of set_dac_entry and cycle_palette, and the palette that
// start-up and frame 1 leave.

#include <gtest/gtest.h>

#include "tests/trails/trails_fixture.h"
#include "trails/palette.h"

namespace {

using platform::PaletteEntry;
using trails_test::TrailsTest;

TEST_F(TrailsTest, SetDacEntryWritesTheIndexThenRedGreenBlue) {
    trails::set_dac_entry(200, 1, 2, 3);
    EXPECT_EQ(machine.dac()[200], (PaletteEntry{1, 2, 3}));
    // The DAC's index advanced past the entry: a further triple lands in entry 201.
    for (int v : {4, 5, 6}) platform::out_port(platform::port::dac_data, static_cast<uint8_t>(v));
    EXPECT_EQ(machine.dac()[201], (PaletteEntry{4, 5, 6}));
}

// The entries that the edge cases name, after start-up's cycle_palette(0).
TEST_F(TrailsTest, StartUpLoadsTheRampsAndEntryZeroKeepsTheModeSetsBlack) {
    trails::start_up();
    const auto& dac = machine.dac();
    EXPECT_EQ(dac[1], (PaletteEntry{1, 0, 1}));
    EXPECT_EQ(dac[62], (PaletteEntry{62, 0, 62}));
    EXPECT_EQ(dac[124], (PaletteEntry{0, 0, 62}));
    EXPECT_EQ(dac[125], (PaletteEntry{1, 0, 61}));
    EXPECT_EQ(dac[186], (PaletteEntry{62, 0, 0}));
    EXPECT_EQ(dac[187], (PaletteEntry{61, 0, 0}));
    for (int k = 248; k <= 256; ++k) EXPECT_EQ(dac[k % 256], (PaletteEntry{0, 0, 0})) << k;
    for (int k = 1; k <= 255; ++k) EXPECT_EQ(dac[k], trails::ramp_colours[k]) << k;
    EXPECT_EQ(machine.video_mode(), platform::video_mode::graphics_320x200);
}

// Entry (k + phase) mod 256 shows ramp colour k; the entry at the phase itself is left
// as it was, whatever it held.
TEST_F(TrailsTest, CyclePaletteRotatesTheRampsAndSkipsTheEntryAtThePhase) {
    for (int phase : {1, 2, 112, 255}) {
        SCOPED_TRACE(phase);
        trails::set_dac_entry(static_cast<uint8_t>(phase), 9, 9, 9);
        trails::cycle_palette(static_cast<uint8_t>(phase));
        const auto& dac = machine.dac();
        EXPECT_EQ(dac[phase], (PaletteEntry{9, 9, 9}));
        for (int k = 1; k <= 255; ++k) ASSERT_EQ(dac[(k + phase) % 256], trails::ramp_colours[k]) << k;
    }
}

// Frame 1 writes its palette after the first retrace: entry 0 turns black (k = 255)
// and entry 1 keeps start-up's (1, 0, 1).
TEST_F(TrailsTest, FrameOneTurnsThePaletteOneStepAfterItsRetrace) {
    trails::start_up();
    const auto start_up_palette = machine.dac();
    struct PaletteAtRefresh : platform::pc::MachineObserver {
        void on_refresh(const platform::pc::RefreshView& view) override {
            seen = *view.screen.dac;
            ++refreshes;
        }
        platform::pc::Palette seen{};
        int refreshes = 0;
    } at_refresh;
    machine.add_observer(&at_refresh);
    trails::run_frame();
    EXPECT_EQ(at_refresh.refreshes, 1);
    EXPECT_EQ(at_refresh.seen, start_up_palette);  // nothing written before the retrace
    const auto& dac = machine.dac();
    EXPECT_EQ(dac[0], (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(dac[1], (PaletteEntry{1, 0, 1}));
    EXPECT_EQ(dac[2], (PaletteEntry{1, 0, 1}));
    EXPECT_EQ(dac[63], (PaletteEntry{62, 0, 62}));  // the dots' index in frame 1
}

}  // namespace
