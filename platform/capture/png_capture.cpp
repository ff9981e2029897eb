/*
 * Encodes a palette screen through libpng into a CaptureFile, for two users. save_screen_png
 * claims an unused name and writes at once, while PngCapture waits for one chosen refresh of a
 * run. A HostError while that refresh is written does not stop the run: on_refresh keeps its
 * message in failure_, and finish throws it at the end.
 */
#include "platform/capture/png_capture.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform::pc::capture {

namespace {

void write_to_capture(png_structp png, png_bytep data, png_size_t bytes) {
    // The io pointer is the CaptureFile that write_screen_png gave to png_set_write_fn.
    static_cast<CaptureFile*>(png_get_io_ptr(png))->write(data, bytes);
}

void flush_nothing(png_structp) {}  // the capture file is flushed when it is finished

}  // namespace

bool write_screen_png(CaptureFile& file, const ScreenView& screen) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // An error inside a later libpng call jumps back to this setjmp, which then returns nonzero,
    // so the one branch frees both structs for a failed info and for a failed encoding.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, write_to_capture, flush_nothing);
    png_set_IHDR(png, info, frame_width, frame_height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    const auto colours = widened_palette(*screen.dac, [](uint8_t red, uint8_t green, uint8_t blue) {
        return png_color{red, green, blue};
    });
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    // Each pixel is 1.2 times as high as wide: 6 pixels per unit across, 5 down.
    png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    // Video memory holds one palette index per byte with no padding between rows, so at 320 pixels
    // a row, row 2 starts at byte 640.
    for (int y = 0; y < frame_height; ++y) png_write_row(png, screen.video + y * frame_width);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string save_screen_png(const std::string& name, const ScreenView& screen) {
    std::string path =
        claim_new_file([&](int n) { return name + (n == 1 ? "" : "-" + std::to_string(n)) + ".png"; },
                       "cannot save the picture as", "start the program in a folder where you can write");
    CaptureFile file("the picture", path);
    if (!write_screen_png(file, screen)) throw HostError("could not encode the picture " + shell_quoted(path));
    file.finish();
    return path;
}

PngCapture::PngCapture(const PngRequest& request) : request_(request) {
    // Throws when the file cannot be made; the temporary file of a regular one is removed
    // at once, so nothing is left behind and a file already there is untouched.
    held_.emplace("--png", request.path);
    // A regular file is let go here and opened again by write; only one written in place stays
    // open until finish.
    if (!held_->in_place()) held_.reset();
}

std::string PngCapture::not_written(const std::string& why) const {
    return "no --png file " + shell_quoted(request_.path) + " written: " + why;
}

void PngCapture::on_refresh(const RefreshView& view) {
    // Once the picture is written, a repeat of the same refresh number is ignored.
    if (view.n != request_.refresh || written_) return;
    if (!view.screen.is_graphics()) {
        failure_ = not_written("refresh " + std::to_string(view.n) + " shows text mode, which has no picture");
        return;
    }
    try {
        write(view.screen);
        written_ = true;
    } catch (const HostError& error) {
        failure_ = error.what();
    }
}

void PngCapture::write(const ScreenView& screen) {
    std::optional<CaptureFile> opened;
    // The reference points into held_ or opened, so opened is declared outside the expression to
    // keep a newly made file alive until the function returns.
    CaptureFile& file = held_ ? *held_ : opened.emplace("--png", request_.path);
    if (!write_screen_png(file, screen)) throw HostError(not_written("could not encode the picture"));
    file.finish();
}

void PngCapture::finish() {
    held_.reset();
    if (written_) return;
    // An empty failure_ with nothing written means that the chosen refresh never came.
    if (failure_.empty()) failure_ = not_written("the run ended before refresh " + std::to_string(request_.refresh));
    throw HostError(failure_);
}

}  // namespace platform::pc::capture
