#pragma once
// The title screen, the white fade and the closing screen: the XOR backdrop drawn
// straight into video memory, lines of text through the console at fixed cells, and
// holds counted in vertical retraces.

#include <array>
#include <cstdint>

namespace intro {

// A line of a screen: its text cell and its "$"-terminated text.
struct ScreenLine {
    uint8_t row;
    uint8_t column;
    const char* text;
};

inline constexpr std::array<ScreenLine, 3> title_lines{{
    {8, 8, "A 4KB intro first shown$"},
    {9, 4, "at the Hollmarch 95 in Aldermoor$"},
    {13, 6, "FPU sinus renderer by Vemo$"},
}};

inline constexpr std::array<ScreenLine, 1> closing_lines{{
    {10, 14, "MIRALDINE$"},
}};

inline constexpr uint16_t screen_hold_retraces = 500;
inline constexpr uint8_t fade_steps = 60;
// The fade writes entries 0 to 254; entry 255 keeps its colour.
inline constexpr uint16_t fade_entries = 255;

struct StillScreens {
    uint16_t hold_count = 0;  // shared by both screens; the closing screen resets it
};
inline StillScreens still_screens;

void draw_xor_backdrop();
void show_title_screen();
void fade_to_white();
void show_closing_screen();

}  // namespace intro
