#include "platform/capture/png_capture.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform::host {

bool write_screen_png(std::FILE* file, const ScreenView& screen) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, frame_width, frame_height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        const PaletteEntry& entry = (*screen.dac)[i];
        colours[i] = {widen_dac_level(entry.red), widen_dac_level(entry.green), widen_dac_level(entry.blue)};
    }
    png_set_PLTE(png, info, colours, 256);
    // Each pixel is 1.2 times as high as wide: 6 pixels per unit across, 5 down.
    png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < frame_height; ++y) png_write_row(png, screen.video + y * frame_width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

PngCapture::PngCapture(const PngRequest& request) : request_(request), file_(open_capture_file("--png", request.path)) {}

PngCapture::~PngCapture() { discard(); }

void PngCapture::discard() {
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
    std::remove(request_.path.c_str());
}

void PngCapture::on_refresh(const RefreshView& view) {
    if (view.n != request_.refresh || !file_) return;
    if (!view.screen.is_graphics()) {
        failure_ = "refresh " + std::to_string(view.n) + " shows text mode, which has no picture";
        return;
    }
    written_ = write_screen_png(file_, view.screen);
    if (!written_) failure_ = "could not encode the picture";
}

void PngCapture::finish() {
    if (!file_) return;
    if (!written_ && failure_.empty())
        failure_ = "the run ended before refresh " + std::to_string(request_.refresh);
    if (!failure_.empty()) {
        discard();
        throw HostError("no --png file '" + request_.path + "' written: " + failure_);
    }
    const bool failed = std::fclose(file_) != 0;
    file_ = nullptr;
    if (failed) {
        std::remove(request_.path.c_str());
        throw HostError("could not finish --png file '" + request_.path + "' (disk full?)");
    }
}

}  // namespace platform::host
