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

// The list sorted as an exchange sort leaves it, greatest key first, and the higher box
// number first among equal keys. Each key is packed with its box number into one word:
// no two words are equal, so the words have one descending order, the one the exchange
// gives, and any sort reaches it from any starting order (the DOS build's insertion sort
// in dos/draw_boxes.S starts from the last pass's list, which moves few words).
void build_sorted_depth_list() {
    std::array<uint32_t, box_count> order{};
    for (uint16_t b = 0; b < box_count; ++b) order[b] = uint32_t{entry_of_box(b).key} << 16 | b;
    std::sort(order.begin(), order.end(), std::greater<>());
    for (uint16_t i = 0; i < box_count; ++i)
        depth_order.depth_list[i] = entry_of_box(static_cast<uint16_t>(order[i] & 0xFFFF));
}

}  // namespace intro
