#pragma once
// --png N:FILE: the picture of refresh N as an indexed 320 × 200 PNG with its palette
// (6-bit DAC values widened to 8 bits) and a pHYs chunk for the 5:6 pixel aspect.

#include <cstdio>
#include <string>

#include "platform/capture/capture.h"
#include "platform/machine/dac_colour.h"

namespace platform::host {

// Writes the screen as a PNG to an open file; false on a libpng error.
bool write_screen_png(std::FILE* file, const ScreenView& screen);

class PngCapture : public Capture {
public:
    explicit PngCapture(const PngRequest& request);

    void on_refresh(const RefreshView& view) override;
    void finish() override;

private:
    PngRequest request_;
    CaptureFile file_;
    bool written_ = false;
    std::string failure_;
};

}  // namespace platform::host
