#pragma once
// The run log: one JSON object a line for every refresh, timer tick of the program's
// own handler, OPL2 register write and the program's end, in the order they happen.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/capture/capture.h"

namespace platform::pc::capture {

// The CRC-32 (zlib's values) of the 64000 bytes of video memory and of the 768 DAC bytes.
uint32_t video_crc32(const ScreenView& screen);
uint32_t dac_crc32(const Palette& dac);
// A CRC-32 as the run log writes it: 8 lowercase hex digits.
std::string crc32_text(uint32_t crc);

// The video CRC of refresh after refresh. A picture often stays as it was (intro shows
// the same video memory as the refresh before on half its refreshes), and comparing it
// with a copy costs less than its CRC, but keeping the copy costs about as much. So the
// copy is kept, and the picture compared with it, only where that is likely to pay: after
// a refresh that matched, and on every eighth refresh to notice a picture that stops
// changing. Any refresh not proved equal gets its CRC computed in full.
class VideoCrcCache {
public:
    uint32_t crc_of(const ScreenView& screen);

private:
    std::array<uint8_t, frame_bytes> copy_{};
    bool copy_valid_ = false;
    uint32_t crc_ = 0;
    uint64_t count_ = 0;
};

class LogLine;

class RunLog : public Capture {
public:
    explicit RunLog(const std::string& path);

    void on_refresh(const RefreshView& view) override;
    void on_tick(int64_t n, VirtualTime t) override;
    void on_opl_write(VirtualTime t, uint8_t reg, uint8_t value) override;
    void on_exit(const ExitView& view) override;
    void finish() override;

private:
    void write_screen(LogLine& line, const ScreenView& screen);

    CaptureFile file_;
    VideoCrcCache video_crc_;
};

}  // namespace platform::pc::capture
