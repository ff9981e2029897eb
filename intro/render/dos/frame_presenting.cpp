// The flight's copy and clear of BackBuffer on DOS: only the rows the 16-bit fill may
// have drawn (drawn_rows.h). Outside the last pass's rows BackBuffer is clear, and the
// screen outside those of the pass before, so the copy takes the range of both and the
// clear the last pass's alone. The noted rows start as the whole frame: the first pass
// copies and clears all of it, over the title screen and whatever BackBuffer held.
// Every pass of the flight draws a row at least
// (DrawBoxes16Test.EveryPassOfTheFlightDrawsTheSamePicture), so neither range is empty;
// one that were would wrap to a count past the segment, whose stores, aligned from row
// 200, wrap within it and leave the picture as it should be, only slower.

#include <algorithm>

#include "intro/frame_buffers.h"
#include "intro/render/dos/drawn_rows.h"

namespace intro {

namespace {
DrawnRows shown_rows{};  // the rows of the picture on the screen: any at first, as drawn_rows are all

// The frames as handles, with no check: BackBuffer's segment was checked when it was
// bound at start-up, and the screen's is always the program's to write.
platform::Frame screen() { return platform::Frame(platform::video_segment); }
platform::Frame back() { return platform::Frame(frame_buffers.back_buffer_segment); }
}  // namespace

void present_frame() {
    const uint16_t first = std::min(drawn_rows.first, shown_rows.first);
    const uint16_t end = std::max(drawn_rows.end, shown_rows.end);
    screen().copy_rows_from(back(), first, static_cast<uint16_t>(end - first));
}

void clear_back_buffer() {
    shown_rows = drawn_rows;
    back().fill_rows(shown_rows.first, static_cast<uint16_t>(shown_rows.end - shown_rows.first), 0);
    drawn_rows = no_drawn_rows;
}

}  // namespace intro
