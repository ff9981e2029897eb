// The XOR backdrop, the title and closing screens with their text and holds, and the
// fade to white, run in-process on a fresh machine.

#include "intro/still_screens.h"

#include <gtest/gtest.h>

#include <vector>

#include "intro/frame_buffers.h"
#include "tests/intro/back_buffer_fixture.h"
#include "tests/support/still_screen_picture.h"

namespace {

using namespace intro;
using platform::PaletteEntry;
using platform::pc::Palette;
using test_support::closing_texts;
using test_support::still_screen_picture;
using test_support::title_texts;

class StillScreensTest : public intro_test::BackBufferTest {
protected:
    void SetUp() override {
        BackBufferTest::SetUp();
        machine.set_video_mode(platform::video_mode::graphics_320x200);
    }
    std::vector<uint8_t> video() {
        const uint8_t* bytes = machine.memory_at(platform::pc::Machine::video_linear);
        return {bytes, bytes + platform::frame_bytes};
    }
    static Palette faded(uint8_t level, PaletteEntry entry_255) {
        Palette palette;
        palette.fill({level, level, level});
        palette[255] = entry_255;
        return palette;
    }
};

TEST_F(StillScreensTest, BackdropIsXXorYWrittenToVideoMemoryOnly) {
    machine.memory_at(0x60000)[0] = 0x5A;
    draw_xor_backdrop();
    const auto frame = video();
    auto pixel = [&](int x, int y) { return frame[320 * y + x]; };
    EXPECT_EQ(pixel(0, 0), 0);
    for (int d = 0; d < 200; ++d) ASSERT_EQ(pixel(d, d), 0) << d;
    EXPECT_EQ(pixel(255, 0), 255);
    EXPECT_EQ(pixel(256, 0), 0);
    EXPECT_EQ(pixel(319, 199), 248);
    EXPECT_EQ(frame, still_screen_picture({}));
    EXPECT_EQ(machine.memory_at(0x60000)[0], 0x5A);  // BackBuffer is not touched
}

TEST_F(StillScreensTest, TitleShowsItsThreeLinesInTheirCellsAndHoldsFiveHundredRetraces) {
    show_title_screen();
    EXPECT_EQ(machine.retraces_started(), 500);
    EXPECT_EQ(still_screens.hold_count, 500);
    // Every pixel outside the text cells keeps its backdrop value.
    EXPECT_EQ(video(), still_screen_picture(title_texts));
    EXPECT_EQ(machine.dac(), platform::pc::default_vga_palette());
}

TEST_F(StillScreensTest, ClosingScreenResetsTheSharedCountAndHoldsFiveHundredRetracesAgain) {
    show_title_screen();
    fade_to_white();
    const int64_t before = machine.retraces_started();
    show_closing_screen();
    EXPECT_EQ(machine.retraces_started() - before, 500);
    EXPECT_EQ(still_screens.hold_count, 500);
    // Its mode set cleared the title and brought the default palette back after the fade.
    EXPECT_EQ(video(), still_screen_picture(closing_texts));
    EXPECT_EQ(machine.dac(), platform::pc::default_vga_palette());
    EXPECT_EQ(machine.video_mode(), platform::video_mode::graphics_320x200);
}

// The DAC at every retrace of the fade: the two retraces of step s are waited for
// before its writes, so level s shows from retrace 2s + 3 on, and level 59 only once
// the fade has returned.
struct DacRecorder : platform::pc::MachineObserver {
    std::vector<Palette> at_refresh;
    void on_refresh(const platform::pc::RefreshView& view) override { at_refresh.push_back(*view.screen.dac); }
};

TEST_F(StillScreensTest, FadeStepsEntriesZeroTo254FromBlackToLevel59ThenBlackensEntryZero) {
    constexpr PaletteEntry marked{1, 2, 3};
    machine.out_port(platform::port::dac_write_index, 255);
    for (uint8_t c : {marked.red, marked.green, marked.blue}) machine.out_port(platform::port::dac_data, c);
    Palette before = platform::pc::default_vga_palette();
    before[255] = marked;
    draw_xor_backdrop();
    const auto picture = video();
    DacRecorder recorder;
    machine.add_observer(&recorder);

    fade_to_white();

    ASSERT_EQ(recorder.at_refresh.size(), 120u);
    EXPECT_EQ(recorder.at_refresh[0], before);
    EXPECT_EQ(recorder.at_refresh[1], before);
    for (uint8_t s = 0; s < 59; ++s) {
        ASSERT_EQ(recorder.at_refresh[2 * s + 2], faded(s, marked)) << "step " << int{s};
        ASSERT_EQ(recorder.at_refresh[2 * s + 3], faded(s, marked)) << "step " << int{s};
    }
    Palette after = faded(59, marked);
    after[0] = {0, 0, 0};
    EXPECT_EQ(machine.dac(), after);
    EXPECT_EQ(video(), picture);  // the fade leaves video memory alone
}

}  // namespace
