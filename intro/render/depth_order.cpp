#include "intro/render/depth_order.h"

#include <algorithm>
#include <functional>

#include "intro/render/transform.h"

namespace intro {

namespace {

DepthEntry entry_of_box(uint16_t b) {
    const auto first_corner = static_cast<uint16_t>(b * box_corners);
    return {screen_vertices[first_corner].depth, first_corner, static_cast<uint16_t>(b + 1)};
}

}  // namespace

template <>
void sort_depth_words<DepthSort::insertion>(DepthWords& words) {
    for (uint16_t i = 1; i < box_count; ++i) {
        const uint32_t word = words[i];
        uint16_t j = i;
        for (; j > 0 && words[j - 1] < word; --j) words[j] = words[j - 1];
        words[j] = word;
    }
}

template <>
void sort_depth_words<DepthSort::library>(DepthWords& words) {
    std::sort(words.begin(), words.end(), std::greater<>());
}

// The list in box order, sorted by exchange, greatest key first. Swapping equal keys too
// leaves them with the higher box number first. Each key is packed with its box number
// into one word: no two words are equal, so the words have one descending order, the
// one the exchange gives, and any sort reaches it from any starting order. The sort
// starts from the last pass's list (box order before the first), as the DOS build's
// insertion sort does: the boxes keep nearly their order from one pass to the next, so
// that it moves few words.
void build_sorted_depth_list() {
    const bool sorted_before = depth_order.depth_list[0].base_colour != 0;
    DepthWords order{};
    for (uint16_t i = 0; i < box_count; ++i) {
        const auto b = static_cast<uint16_t>(
            sorted_before ? depth_order.depth_list[i].first_corner / box_corners : i);
        order[i] = uint32_t{entry_of_box(b).key} << 16 | b;
    }
    sort_depth_words<DepthSort::library>(order);
    for (uint16_t i = 0; i < box_count; ++i)
        depth_order.depth_list[i] = entry_of_box(static_cast<uint16_t>(order[i] & 0xFFFF));
}

}  // namespace intro
