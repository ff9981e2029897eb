// The console: glyphs from the compiled-in VGA 8 × 8 font, and "$"-terminated strings
// drawn cell by cell at the cursor in mode 0x13.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/machine/console_font.h"
#include "platform/machine/machine.h"
#include "platform/platform.h"
#include "tests/support/machine_fixture.h"

namespace {

using namespace platform;
using namespace platform::pc;
using test_support::MachineTest;

// The VGA BIOS's glyphs, as DOSBox and a PC's VGA BIOS draw them.
TEST(ConsoleFont, CodePage437CharactersShowTheVgaBiosGlyphs) {
    struct Case {
        uint8_t character;
        Glyph glyph;
    };
    const Case cases[] = {
        {'A', {0x30, 0x78, 0xcc, 0xcc, 0xfc, 0xcc, 0xcc, 0x00}},
        {'4', {0x1c, 0x3c, 0x6c, 0xcc, 0xfe, 0x0c, 0x1e, 0x00}},
        {'K', {0xe6, 0x66, 0x6c, 0x78, 0x6c, 0x66, 0xe6, 0x00}},
        {' ', {}},
        {0x01, {0x7e, 0x81, 0xa5, 0x81, 0xbd, 0x99, 0x81, 0x7e}},  // ☺
        {0x7F, {0x00, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0x00}},  // ⌂
        {0x82, {0x18, 0x30, 0x78, 0xcc, 0xfc, 0xc0, 0x78, 0x00}},  // é, from the font's Latin-1 half
    };
    for (const Case& c : cases) EXPECT_EQ(console_glyph(c.character), c.glyph) << int{c.character};
}

// Box drawing and Greek have no glyph in the font: they show as an empty cell.
TEST(ConsoleFont, CharactersTheFontLacksShowABlankCell) {
    for (int character : {0xB0, 0xC9, 0xE0, 0xF0})
        EXPECT_EQ(console_glyph(static_cast<uint8_t>(character)), Glyph{}) << character;
}

class ConsoleTest : public MachineTest {
protected:
    void SetUp() override {
        set_video_mode(video_mode::graphics_320x200);
        segment_frame(video_segment).fill_frame(0x55);
    }
    uint8_t pixel(int x, int y) { return machine.memory_at(Machine::video_linear)[320 * y + x]; }
    // The cell at (row, column) holds glyph: its pixels 7, the rest of the cell 0.
    void expect_cell(int row, int column, const Glyph& glyph) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(pixel(8 * column + x, 8 * row + y), (glyph[y] & (0x80 >> x)) ? 7 : 0)
                    << "row " << row << " column " << column << " x " << x << " y " << y;
    }
    int changed_pixels() {
        int count = 0;
        for (int i = 0; i < frame_bytes; ++i) count += machine.memory_at(Machine::video_linear)[i] != 0x55;
        return count;
    }
};

TEST_F(ConsoleTest, StringIsDrawnCellByCellAtTheCursorUpToTheDollar) {
    set_cursor_position(2, 3);
    display_string("AB$C");
    expect_cell(2, 3, console_glyph('A'));
    expect_cell(2, 4, console_glyph('B'));
    EXPECT_EQ(changed_pixels(), 2 * 64);  // nothing outside the two cells, and no "$"
    EXPECT_EQ(machine.cursor(), std::make_pair(uint8_t{2}, uint8_t{5}));
    display_string("\x01$");
    expect_cell(2, 5, console_glyph(0x01));  // a control character shows its symbol
}

TEST_F(ConsoleTest, TheLastColumnWrapsToTheNextRow) {
    set_cursor_position(4, 39);
    display_string("AB$");
    expect_cell(4, 39, console_glyph('A'));
    expect_cell(5, 0, console_glyph('B'));
    EXPECT_EQ(pixel(319, 32), 0);   // the last cell ends at the right edge
    EXPECT_EQ(pixel(0, 32), 0x55);  // and nothing spills into the row's first cell
}

TEST(ConsoleTextMode, StringGoesToTheTextConsoleWithoutTheDollar) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* console = open_memstream(&text, &size);
    {
        Machine machine(MachineConfig{0x90000, console});
        MachineScope scope(machine);
        display_string("hi$there");
        EXPECT_EQ(machine.memory_at(Machine::video_linear)[0], 0);
    }
    std::fclose(console);
    EXPECT_STREQ(text, "hi");
    std::free(text);
}

}  // namespace
