#pragma once
// The pictures intro's still screens should show, composed independently of the
// program: the XOR backdrop, and lines of text placed by their top-left pixel, each
// character a cell of the console font's glyph (pixels 7, the rest of the cell 0).

#include <cstdint>
#include <vector>

#include "platform/frame.h"
#include "platform/machine/console_font.h"

namespace test_support {

struct PlacedText {
    int x, y;
    const char* text;
};

inline std::vector<uint8_t> still_screen_picture(const std::vector<PlacedText>& texts) {
    std::vector<uint8_t> frame(platform::frame_bytes);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) frame[320 * y + x] = static_cast<uint8_t>(x ^ y);
    for (const PlacedText& placed : texts)
        for (int i = 0; placed.text[i]; ++i) {
            const auto& glyph = platform::pc::console_glyph(static_cast<uint8_t>(placed.text[i]));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    frame[320 * (placed.y + y) + placed.x + 8 * i + x] = (glyph[y] & (0x80 >> x)) ? 7 : 0;
        }
    return frame;
}

// The title's three lines (the first covers x = 64 to 247, y = 64 to 71) and the
// closing line (x = 112 to 183, y = 80 to 87).
inline const std::vector<PlacedText> title_texts{
    {64, 64, "A 4KB intro first shown"},
    {32, 72, "at the Hollmarch 95 in Aldermoor"},
    {48, 104, "FPU sinus renderer by Vemo"},
};
inline const std::vector<PlacedText> closing_texts{{112, 80, "MIRALDINE"}};

}  // namespace test_support
