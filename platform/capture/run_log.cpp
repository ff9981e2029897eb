#include "platform/capture/run_log.h"

#include "platform/capture/crc32.h"
#include "platform/run_log_record.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform::pc::capture {

namespace record = platform::run_log;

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

// One line of the log, formatted into a buffer of its own and written at once: through
// fprintf each line cost about 0.7 µs of parsing its format, a tenth of the log's share
// of a refresh in trails.
class LogLine {
public:
    LogLine() = default;
    LogLine(const LogLine&) = delete;  // end_ points into its own bytes
    LogLine& operator=(const LogLine&) = delete;

    LogLine& text(std::string_view part) {
        end_ = std::copy(part.begin(), part.end(), end_);
        return *this;
    }
    // Lowercase, zero-padded to digits (as printf's %08x).
    LogLine& hex(uint32_t value, int digits) {
        for (int digit = digits - 1; digit >= 0; --digit, value >>= 4) end_[digit] = "0123456789abcdef"[value & 15];
        end_ += digits;
        return *this;
    }
    // A field (run_log_record.h) and its value.
    LogLine& field(std::string_view name, long long value) {
        text(name);
        end_ = std::to_chars(end_, end_ + 20, value).ptr;
        return *this;
    }
    LogLine& time(VirtualTime t) {
        text(record::field_t);
        end_ = write_seconds(end_, t);
        return *this;
    }
    LogLine& crc_field(std::string_view name, uint32_t crc) { return text(name).text("\"").hex(crc, 8).text("\""); }
    LogLine& end_record() { return text(record::record_end).text("\n"); }
    void write_to(CaptureFile& file) const { file.write(bytes_.data(), static_cast<size_t>(end_ - bytes_.data())); }

private:
    std::array<char, 256> bytes_;  // the longest line, an exit record, is about 150
    char* end_ = bytes_.data();
};

RunLog::RunLog(const std::string& path) : file_("--log", path) {}

void RunLog::write_screen(LogLine& line, const ScreenView& screen) {
    line.text(record::field_mode).text("\"0x").hex(screen.mode, 2).text("\"");
    if (screen.is_graphics()) {
        line.crc_field(record::field_video_crc32, video_crc_.crc_of(screen));
        line.crc_field(record::field_dac_crc32, dac_crc32(*screen.dac));
    }
}

void RunLog::on_refresh(const RefreshView& view) {
    LogLine line;
    line.text(record::refresh_event).field(record::field_n, view.n).time(view.t);
    write_screen(line, view.screen);
    line.end_record().write_to(file_);
}

void RunLog::on_tick(int64_t n, VirtualTime t) {
    LogLine().text(record::tick_event).field(record::field_n, n).time(t).end_record().write_to(file_);
}

void RunLog::on_opl_write(VirtualTime t, uint8_t reg, uint8_t value) {
    LogLine line;
    line.text(record::opl_event).time(t).field(record::field_reg, reg).field(record::field_val, value);
    line.end_record().write_to(file_);
}

void RunLog::on_exit(const ExitView& view) {
    LogLine line;
    line.text(record::exit_event).time(view.t).field(record::field_code, view.exit_status);
    write_screen(line, view.screen);
    line.field(record::field_timer_divisor, view.timer_divisor).end_record().write_to(file_);
    // Out at once for whoever follows the log: a window may hold the last picture long
    // before the file is finished.
    file_.flush();
}

void RunLog::finish() { file_.finish(); }

}  // namespace platform::pc::capture
