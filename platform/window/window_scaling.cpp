#include "platform/window/window_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/frame.h"

namespace platform::host {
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
void blend_rows(const uint8_t* __restrict upper, const uint8_t* __restrict lower, uint8_t* __restrict out,
                size_t bytes, uint16_t weight) {
    const auto keep = static_cast<uint16_t>(256 - weight);
    constexpr size_t block = 16;
    size_t i = 0;
    for (; i + block <= bytes; i += block) {
        uint16_t mixed[block];
        for (size_t j = 0; j < block; ++j)
            mixed[j] = static_cast<uint16_t>(upper[i + j] * keep + lower[i + j] * weight);
        for (size_t j = 0; j < block; ++j) out[i + j] = static_cast<uint8_t>(mixed[j] >> 8);
    }
    for (; i < bytes; ++i) out[i] = static_cast<uint8_t>(static_cast<uint16_t>(upper[i] * keep + lower[i] * weight) >> 8);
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
    widened_.resize(width_ * frame_height);
}

// Across first, into one widened row per source row; then each output row is a copy of
// one widened row, or a blend of two at a seam.
void SharpScaler::scale(const uint32_t* source, uint32_t* out, size_t out_pitch) {
    for (size_t y = 0; y < frame_height; ++y) {
        const uint32_t* row = source + y * frame_width;
        uint32_t* widened = widened_.data() + y * width_;
        for (size_t x = 0; x < width_; ++x) widened[x] = row[column_sources_[x]];
        for (const auto& [x, tap] : column_seams_) widened[x] = blend(row[tap.first], row[tap.first + 1], tap.weight);
    }
    for (size_t y = 0; y < rows_.size(); ++y) {
        const ScaleTap tap = rows_[y];
        const uint32_t* upper = widened_.data() + tap.first * width_;
        uint32_t* line = out + y * out_pitch;
        if (!tap.weight) {
            std::memcpy(line, upper, width_ * sizeof(uint32_t));
            continue;
        }
        blend_rows(reinterpret_cast<const uint8_t*>(upper), reinterpret_cast<const uint8_t*>(upper + width_),
                   reinterpret_cast<uint8_t*>(line), width_ * sizeof(uint32_t), tap.weight);
    }
}

}  // namespace platform::host
