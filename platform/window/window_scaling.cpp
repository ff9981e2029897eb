#include "platform/window/window_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/frame.h"

namespace platform::pc::window {
namespace {

// a and b mixed with weight / 256 of b, each 8-bit channel on its own.
inline uint32_t blend(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t red_blue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
    const uint32_t green = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8) & 0x00FF00u;
    return 0xFF000000u | red_blue | green;
}

// Two rows mixed with weight / 256 of the lower, byte by byte in 16 bits, in blocks of
// 16 bytes that the compiler turns into vector instructions.
void blend_rows(const uint8_t* __restrict upper, const uint8_t* __restrict lower, uint8_t* __restrict out, size_t bytes,
                uint16_t weight) {
    const auto keep = static_cast<uint16_t>(256 - weight);
    constexpr size_t block = 16;
    size_t i = 0;
    for (; i + block <= bytes; i += block) {
        uint16_t mixed[block];
        for (size_t j = 0; j < block; ++j)
            mixed[j] = static_cast<uint16_t>(upper[i + j] * keep + lower[i + j] * weight);
        for (size_t j = 0; j < block; ++j) out[i + j] = static_cast<uint8_t>(mixed[j] >> 8);
    }
    for (; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(static_cast<uint16_t>(upper[i] * keep + lower[i] * weight) >> 8);
}

// A source row scaled across by a whole number, with no seams.
template <size_t factor>
void widen_by(const uint8_t* row, const uint32_t* colours, uint32_t* out) {
    for (size_t x = 0; x < frame_width; ++x) {
        const uint32_t colour = colours[row[x]];
        for (size_t i = 0; i < factor; ++i) out[x * factor + i] = colour;
    }
}

}  // namespace

PictureLayout layout_picture(int output_width, int output_height) {
    PictureLayout layout;
    PixelRect& picture = layout.picture;
    // A wide output fits the picture's height, a tall one its width; rounded to the nearest pixel.
    if (int64_t{output_width} * 3 >= int64_t{output_height} * 4) {
        picture.height = output_height;
        picture.width = static_cast<int>((int64_t{output_height} * 8 + 3) / 6);
    } else {
        picture.width = output_width;
        picture.height = static_cast<int>((int64_t{output_width} * 6 + 4) / 8);
    }
    picture.width = std::clamp(picture.width, 1, std::max(output_width, 1));
    picture.height = std::clamp(picture.height, 1, std::max(output_height, 1));
    picture.x = (output_width - picture.width) / 2;
    picture.y = (output_height - picture.height) / 2;
    layout.prescale_width = frame_width * std::max(1, picture.width / frame_width);
    layout.prescale_height = frame_height * std::max(1, picture.height / frame_height);
    return layout;
}

std::vector<ScaleTap> scale_taps(int source_size, int prescaled_size, int output_size) {
    const int factor = prescaled_size / source_size;
    std::vector<ScaleTap> taps(static_cast<size_t>(output_size));
    for (int i = 0; i < output_size; ++i) {
        // Centre of output pixel i in the enlarged picture, less half a pixel: the
        // enlarged pixel to its left or at it, and how far towards the next.
        const double at = (i + 0.5) * prescaled_size / output_size - 0.5;
        const double left = std::floor(at);
        const int near = std::clamp(static_cast<int>(left), 0, prescaled_size - 1);
        const int next = std::clamp(static_cast<int>(left) + 1, 0, prescaled_size - 1);
        ScaleTap& tap = taps[static_cast<size_t>(i)];
        tap.first = static_cast<uint16_t>(near / factor);
        if (next / factor != near / factor) tap.weight = static_cast<uint16_t>(std::lround((at - left) * 256));
        if (tap.weight == 256) {
            tap.first = static_cast<uint16_t>(next / factor);
            tap.weight = 0;
        }
    }
    return taps;
}

void SharpScaler::set_layout(const PictureLayout& layout) {
    const std::vector<ScaleTap> columns = scale_taps(frame_width, layout.prescale_width, layout.picture.width);
    column_sources_.clear();
    column_seams_.clear();
    for (size_t x = 0; x < columns.size(); ++x) {
        column_sources_.push_back(columns[x].first);
        if (columns[x].weight) column_seams_.emplace_back(x, columns[x]);
    }
    rows_ = scale_taps(frame_height, layout.prescale_height, layout.picture.height);
    width_ = columns.size();
    column_factor_ = layout.picture.width == layout.prescale_width ? width_ / frame_width : 0;
    for (auto& row : widened_) row.assign(width_, 0);
}

// Source row y in colour, scaled across: each output column the colour of its source
// pixel, or at a seam the blend of two.
void SharpScaler::widen(const uint8_t* row, const uint32_t* colours, uint32_t* out) const {
    switch (column_factor_) {
        case 1: widen_by<1>(row, colours, out); return;
        case 2: widen_by<2>(row, colours, out); return;
        case 3: widen_by<3>(row, colours, out); return;
        case 4: widen_by<4>(row, colours, out); return;
        case 5: widen_by<5>(row, colours, out); return;
        case 6: widen_by<6>(row, colours, out); return;
        default: break;
    }
    std::array<uint32_t, frame_width> row_colours;
    for (size_t x = 0; x < frame_width; ++x) row_colours[x] = colours[row[x]];
    for (size_t x = 0; x < width_; ++x) out[x] = row_colours[column_sources_[x]];
    for (const auto& [x, tap] : column_seams_)
        out[x] = blend(row_colours[tap.first], row_colours[tap.first + 1], tap.weight);
}

// Each output row is a copy of one source row scaled across, or a blend of two at a
// seam; the two source rows last scaled across are kept, so that each is made once.
void SharpScaler::scale(const uint8_t* pixels, const std::array<uint32_t, 256>& colours, uint32_t* out,
                        size_t out_pitch) {
    std::array<int, 2> widened_from{-1, -1};
    auto widened = [&](int y) {
        const size_t slot = static_cast<size_t>(y) & 1;
        if (widened_from[slot] != y) {
            widen(pixels + static_cast<size_t>(y) * frame_width, colours.data(), widened_[slot].data());
            widened_from[slot] = y;
        }
        return widened_[slot].data();
    };
    for (size_t y = 0; y < rows_.size(); ++y) {
        const ScaleTap tap = rows_[y];
        const uint32_t* upper = widened(tap.first);
        uint32_t* line = out + y * out_pitch;
        if (!tap.weight) {
            std::memcpy(line, upper, width_ * sizeof(uint32_t));
            continue;
        }
        blend_rows(reinterpret_cast<const uint8_t*>(upper), reinterpret_cast<const uint8_t*>(widened(tap.first + 1)),
                   reinterpret_cast<uint8_t*>(line), width_ * sizeof(uint32_t), tap.weight);
    }
}

}  // namespace platform::pc::window
