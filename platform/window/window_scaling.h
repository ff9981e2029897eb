#pragma once
// Where the 320 × 200 picture goes in a window of any size: the largest 4:3 rectangle
// centred in it (each pixel 1.2 times as high as wide), reached in two steps so that
// it stays sharp: a whole-number nearest-neighbour enlargement, then a linear scaling
// by the small factor that is left, so that no row or column is ever doubled where its
// neighbours are not and only the seams between source pixels are blended.

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace platform::pc::window {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PictureLayout {
    PixelRect picture;       // the 4:3 area, letterboxed or pillarboxed in the output
    int prescale_width = 0;  // the picture enlarged by whole numbers, before the linear step
    int prescale_height = 0;
};

PictureLayout layout_picture(int output_width, int output_height);

// One output pixel along one axis as the two steps make it: the source pixel first and
// the next one, weighted weight / 256 (0 inside a source pixel, non-zero only at seams).
struct ScaleTap {
    uint16_t first = 0;
    uint16_t weight = 0;
    friend bool operator==(const ScaleTap&, const ScaleTap&) = default;
};

// The taps of output_size pixels from source_size, through an enlargement by
// prescaled_size / source_size (a whole number) and then linear filtering with pixel
// centres aligned, as a graphics card samples a texture.
std::vector<ScaleTap> scale_taps(int source_size, int prescaled_size, int output_size);

// The two steps on the processor, for a display without a graphics card: from a
// 320 × 200 picture of palette indices and the 32-bit colour of each index straight into
// an output of the picture's size.
class SharpScaler {
public:
    void set_layout(const PictureLayout& layout);
    // out_pitch in pixels.
    void scale(const uint8_t* pixels, const std::array<uint32_t, 256>& colours, uint32_t* out, size_t out_pitch);

private:
    void widen(const uint8_t* row, const uint32_t* colours, uint32_t* out) const;

    std::vector<uint16_t> column_sources_;                   // each output column's first source pixel
    std::vector<std::pair<size_t, ScaleTap>> column_seams_;  // the columns that blend two
    std::vector<ScaleTap> rows_;
    size_t width_ = 0;
    size_t column_factor_ = 0;                      // the whole number across where there are no seams, else 0
    std::array<std::vector<uint32_t>, 2> widened_;  // two source rows scaled across
};

}  // namespace platform::pc::window
