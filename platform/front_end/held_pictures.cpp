/*
 * Copies each screen into a spare Picture, or a new one where there is no spare, and queues it
 * behind the older ones; pictures passed over become spares again.
 */
#include "platform/front_end/held_pictures.h"

#include <algorithm>

namespace platform::pc::front_end {

void HeldPictures::hold(int64_t n, VirtualTime t, bool at_end, const ScreenView& screen) {
    std::unique_ptr<Picture> picture;
    if (spare_.empty()) {
        picture = std::make_unique<Picture>();
    } else {
        picture = std::move(spare_.back());
        spare_.pop_back();
    }
    picture->n = n;
    picture->t = t;
    picture->at_end = at_end;
    picture->graphics = screen.is_graphics();
    // A text screen leaves the storage's old pixels and DAC as they were.
    if (picture->graphics) {
        std::copy_n(screen.video, frame_bytes, picture->pixels.begin());
        picture->dac = *screen.dac;
    }
    held_.push_back(std::move(picture));
}

std::unique_ptr<Picture> HeldPictures::take_newest_of(size_t count) {
    // With count 3, pictures 0 and 1 become spares and 2 is returned; count must be from 1 to
    // size().
    for (size_t i = 0; i + 1 < count; ++i) reuse(std::move(held_[i]));
    std::unique_ptr<Picture> newest = std::move(held_[count - 1]);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
    return newest;
}

}  // namespace platform::pc::front_end
