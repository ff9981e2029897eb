#include "platform/capture/run_log.h"

#include <zlib.h>

#include <cstdio>

namespace platform::host {

uint32_t video_crc32(const ScreenView& screen) {
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), screen.video, frame_bytes));
}

uint32_t dac_crc32(const Palette& dac) {
    uint8_t bytes[256 * 3];
    for (size_t i = 0; i < dac.size(); ++i) {
        bytes[3 * i] = dac[i].red;
        bytes[3 * i + 1] = dac[i].green;
        bytes[3 * i + 2] = dac[i].blue;
    }
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes, sizeof bytes));
}

std::string crc32_text(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

RunLog::RunLog(const std::string& path) : path_(path), file_(open_capture_file("--log", path)) {
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

// A log that was never finished belongs to a run that never started (another capture
// failed to open), so nothing of it is left behind.
RunLog::~RunLog() {
    if (!file_) return;
    std::fclose(file_);
    std::remove(path_.c_str());
}

void RunLog::write_screen(const ScreenView& screen) {
    std::fprintf(file_, ",\"mode\":\"0x%02x\"", screen.mode);
    if (screen.is_graphics())
        std::fprintf(file_, ",\"video_crc32\":\"%s\",\"dac_crc32\":\"%s\"", crc32_text(video_crc32(screen)).c_str(),
                     crc32_text(dac_crc32(*screen.dac)).c_str());
}

void RunLog::on_refresh(const RefreshView& view) {
    std::fprintf(file_, "{\"event\":\"refresh\",\"n\":%lld,\"t\":%s", static_cast<long long>(view.n),
                 format_seconds(view.t).c_str());
    write_screen(view.screen);
    std::fputs("}\n", file_);
}

void RunLog::on_tick(int64_t n, VirtualTime t) {
    std::fprintf(file_, "{\"event\":\"tick\",\"n\":%lld,\"t\":%s}\n", static_cast<long long>(n),
                 format_seconds(t).c_str());
}

void RunLog::on_opl_write(VirtualTime t, uint8_t reg, uint8_t value) {
    std::fprintf(file_, "{\"event\":\"opl\",\"t\":%s,\"reg\":%u,\"val\":%u}\n", format_seconds(t).c_str(), reg, value);
}

void RunLog::on_exit(const ExitView& view) {
    std::fprintf(file_, "{\"event\":\"exit\",\"t\":%s,\"code\":%d", format_seconds(view.t).c_str(), view.exit_status);
    write_screen(view.screen);
    std::fprintf(file_, ",\"timer_divisor\":%u}\n", view.timer_divisor);
}

void RunLog::finish() {
    const bool failed = std::fclose(file_) != 0;
    file_ = nullptr;
    if (failed) {
        std::remove(path_.c_str());
        throw HostError("could not finish --log file '" + path_ + "' (disk full?)");
    }
}

}  // namespace platform::host
