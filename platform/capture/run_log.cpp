#include "platform/capture/run_log.h"

#include "platform/capture/crc32.h"

#include <cstdio>
#include <cstring>

namespace platform::host {

uint32_t video_crc32(const ScreenView& screen) { return crc32_of(screen.video, frame_bytes); }

uint32_t dac_crc32(const Palette& dac) {
    uint8_t bytes[256 * 3];
    for (size_t i = 0; i < dac.size(); ++i) {
        bytes[3 * i] = dac[i].red;
        bytes[3 * i + 1] = dac[i].green;
        bytes[3 * i + 2] = dac[i].blue;
    }
    return crc32_of(bytes, sizeof bytes);
}

std::string crc32_text(uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

uint32_t VideoCrcCache::crc_of(const ScreenView& screen) {
    constexpr uint64_t probe_every = 8;
    // While the copy is kept, crc_ is its CRC.
    const bool matched = copy_valid_ && std::memcmp(copy_.data(), screen.video, frame_bytes) == 0;
    if (!matched) crc_ = video_crc32(screen);
    ++count_;
    copy_valid_ = matched || count_ % probe_every == 0;
    if (copy_valid_ && !matched) std::memcpy(copy_.data(), screen.video, frame_bytes);
    return crc_;
}

RunLog::RunLog(const std::string& path) : file_("--log", path) {}

void RunLog::write_screen(const ScreenView& screen) {
    std::fprintf(file_.stream(), ",\"mode\":\"0x%02x\"", screen.mode);
    if (screen.is_graphics())
        std::fprintf(file_.stream(), ",\"video_crc32\":\"%s\",\"dac_crc32\":\"%s\"",
                     crc32_text(video_crc_.crc_of(screen)).c_str(), crc32_text(dac_crc32(*screen.dac)).c_str());
}

void RunLog::on_refresh(const RefreshView& view) {
    std::fprintf(file_.stream(), "{\"event\":\"refresh\",\"n\":%lld,\"t\":%s", static_cast<long long>(view.n),
                 format_seconds(view.t).c_str());
    write_screen(view.screen);
    std::fputs("}\n", file_.stream());
}

void RunLog::on_tick(int64_t n, VirtualTime t) {
    std::fprintf(file_.stream(), "{\"event\":\"tick\",\"n\":%lld,\"t\":%s}\n", static_cast<long long>(n),
                 format_seconds(t).c_str());
}

void RunLog::on_opl_write(VirtualTime t, uint8_t reg, uint8_t value) {
    std::fprintf(file_.stream(), "{\"event\":\"opl\",\"t\":%s,\"reg\":%u,\"val\":%u}\n", format_seconds(t).c_str(), reg,
                 value);
}

void RunLog::on_exit(const ExitView& view) {
    std::fprintf(file_.stream(), "{\"event\":\"exit\",\"t\":%s,\"code\":%d", format_seconds(view.t).c_str(),
                 view.exit_status);
    write_screen(view.screen);
    std::fprintf(file_.stream(), ",\"timer_divisor\":%u}\n", view.timer_divisor);
}

void RunLog::finish() { file_.finish(); }

}  // namespace platform::host
