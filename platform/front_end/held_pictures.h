#pragma once
// The pictures of the front-end core (front_end.h): the screen at a refresh (or at the
// end of the run) copied when it happens and held until its moment comes, and its
// colours for a display.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/machine/dac_colour.h"
#include "platform/machine/machine.h"

namespace platform::pc::front_end {

// The screen at one moment.
struct Picture {
    int64_t n = 0;  // the refresh; at the end, the last refresh that started
    VirtualTime t = 0;
    bool at_end = false;  // the screen as the program left it, not a refresh's
    bool graphics = false;
    std::array<uint8_t, frame_bytes> pixels{};
    Palette dac{};
    ScreenView screen() const {
        return {graphics ? video_mode::graphics_320x200 : video_mode::text_80x25, pixels.data(), &dac};
    }
};

// The display colour of each palette index, colour(red, green, blue) of the widened DAC
// levels; in text mode all black, as the front ends show nothing of it.
template <typename MakeColour>
auto picture_colours(const Picture& picture, MakeColour colour) {
    if (picture.graphics) return widened_palette(picture.dac, colour);
    decltype(widened_palette(picture.dac, colour)) black{};
    black.fill(colour(0, 0, 0));
    return black;
}

// The pictures copied and not yet shown, oldest first; their storage is used again.
class HeldPictures {
public:
    void hold_refresh(const RefreshView& view) { hold(view.n, view.t, false, view.screen); }
    void hold_end(int64_t last_refresh, const ExitView& view) { hold(last_refresh, view.t, true, view.screen); }

    size_t size() const { return held_.size(); }
    const Picture& operator[](size_t i) const { return *held_[i]; }
    // The first count held pictures are done with: gives the newest of them to be shown
    // (the rest never were, and their storage is kept for the next ones).
    std::unique_ptr<Picture> take_newest_of(size_t count);
    // A picture taken and done with: its storage is used again.
    void reuse(std::unique_ptr<Picture> picture) { spare_.push_back(std::move(picture)); }

private:
    void hold(int64_t n, VirtualTime t, bool at_end, const ScreenView& screen);

    std::deque<std::unique_ptr<Picture>> held_;
    std::vector<std::unique_ptr<Picture>> spare_;
};

}  // namespace platform::pc::front_end
