#pragma once
// The run log: one JSON object a line for every refresh, timer tick of the program's
// own handler, OPL2 register write and the program's end, in the order they happen.

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/capture/capture.h"

namespace platform::host {

// zlib's CRC-32 of the 64000 bytes of video memory and of the 768 DAC bytes.
uint32_t video_crc32(const ScreenView& screen);
uint32_t dac_crc32(const Palette& dac);
// A CRC-32 as the run log writes it: 8 lowercase hex digits.
std::string crc32_text(uint32_t crc);

class RunLog : public Capture {
public:
    explicit RunLog(const std::string& path);
    ~RunLog() override;

    void on_refresh(const RefreshView& view) override;
    void on_tick(int64_t n, VirtualTime t) override;
    void on_opl_write(VirtualTime t, uint8_t reg, uint8_t value) override;
    void on_exit(const ExitView& view) override;
    void finish() override;

private:
    void write_screen(const ScreenView& screen);

    std::string path_;
    std::FILE* file_;
};

}  // namespace platform::host
