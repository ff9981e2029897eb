#pragma once
// --png N:FILE: the picture of refresh N as an indexed 320 × 200 PNG with its palette
// (6-bit DAC values widened to 8 bits) and a pHYs chunk for the 5:6 pixel aspect.

#include <optional>
#include <string>

#include "platform/capture/capture.h"
#include "platform/machine/dac_colour.h"

namespace platform::pc::capture {

// Writes the screen as a PNG to a capture file; false on a libpng error.
bool write_screen_png(CaptureFile& file, const ScreenView& screen);

// Saves the screen (in mode 0x13) as NAME.png in the current folder, the bytes of its
// --png, or where that name is taken as the first of NAME-2.png, NAME-3.png, … that is
// not: no file is ever replaced. Gives the file's name; throws HostError.
std::string save_screen_png(const std::string& name, const ScreenView& screen);

// The file is opened, written and finished when its refresh comes, so that a run may
// ask for any number of pictures without holding a file open for each. That it can be
// made is checked at the start, leaving nothing behind. A device or pipe is opened at the
// start and held: opening one again could block, or end a reader's stream.
class PngCapture : public Capture {
public:
    explicit PngCapture(const PngRequest& request);

    void on_refresh(const RefreshView& view) override;
    void finish() override;

private:
    void write(const ScreenView& screen);
    std::string not_written(const std::string& why) const;

    PngRequest request_;
    std::optional<CaptureFile> held_;  // a device or pipe, open from the start
    bool written_ = false;
    std::string failure_;  // the whole message, for finish()
};

}  // namespace platform::pc::capture
