// The sound captures. --wav FILE: the chip's samples as 16-bit mono PCM at 49716 Hz.
// --dro FILE: every write to one of the OPL2's registers with its time, in the DOSBox
// Raw OPL 2.0 format. A WAV gets its header with zero counts when it is opened and its
// real counts when it is finished; one that cannot go back to its start (a pipe) gets
// the lengths a stream of unknown length carries. A DRO is kept in memory and written
// whole at the end (a few kilobytes a minute), so a pipe gets the same file.

#include <array>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/opl2_registers.h"

namespace platform::pc::capture {
namespace {

namespace opl2 = platform::opl2;

void put_le16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void put_le32(std::vector<uint8_t>& out, uint32_t value) {
    put_le16(out, static_cast<uint16_t>(value));
    put_le16(out, static_cast<uint16_t>(value >> 16));
}

void put_text(std::vector<uint8_t>& out, const char* text) {
    for (const char* c = text; *c; ++c) out.push_back(static_cast<uint8_t>(*c));
}

// ---- WAV ---------------------------------------------------------------------------

constexpr uint32_t wav_rate = static_cast<uint32_t>(opl_sample_rate_hz);
constexpr uint16_t wav_bytes_per_sample = 2;
constexpr uint32_t wav_header_bytes = 44;
// RIFF sizes are 32-bit: past this much sound (about twelve hours) the rest is left out.
constexpr uint32_t wav_max_data_bytes = std::numeric_limits<uint32_t>::max() - wav_header_bytes;
// The RIFF convention for a stream whose length is not known when its header is sent.
constexpr uint32_t wav_unknown_length = std::numeric_limits<uint32_t>::max();

std::vector<uint8_t> wav_header(uint32_t data_bytes) {
    std::vector<uint8_t> header;
    put_text(header, "RIFF");
    const bool unknown = data_bytes == wav_unknown_length;
    put_le32(header, unknown ? wav_unknown_length : wav_header_bytes - 8 + data_bytes);
    put_text(header, "WAVEfmt ");
    put_le32(header, 16);
    put_le16(header, 1);  // PCM
    put_le16(header, 1);  // mono
    put_le32(header, wav_rate);
    put_le32(header, wav_rate * wav_bytes_per_sample);
    put_le16(header, wav_bytes_per_sample);
    put_le16(header, 8 * wav_bytes_per_sample);
    put_text(header, "data");
    put_le32(header, data_bytes);
    return header;
}

class WavCapture final : public Capture {
public:
    explicit WavCapture(const std::string& path) : file_("--wav", path) {
        const auto header = wav_header(file_.can_rewrite_start() ? 0 : wav_unknown_length);
        file_.write(header.data(), header.size());
    }

    void on_audio(const int16_t* samples, size_t count) override {
        bytes_.clear();
        for (size_t i = 0; i < count && data_bytes_ + bytes_.size() < wav_max_data_bytes; ++i)
            put_le16(bytes_, static_cast<uint16_t>(samples[i]));
        file_.write(bytes_.data(), bytes_.size());
        data_bytes_ += static_cast<uint32_t>(bytes_.size());
    }

    void finish() override {
        if (file_.can_rewrite_start()) {
            const auto header = wav_header(data_bytes_);
            file_.rewrite_start(header.data(), header.size());
        }
        file_.finish();
    }

private:
    CaptureFile file_;
    uint32_t data_bytes_ = 0;
    std::vector<uint8_t> bytes_;
};

// ---- DRO ---------------------------------------------------------------------------

// A DRO file names registers through a table of at most 128 entries, and writes to
// register numbers the chip does not have change nothing, so only the 123 registers an
// OPL2 has are recorded: the six of the whole chip, the five operator groups of 18
// operators and the three channel groups of 9 channels.

constexpr size_t dro_register_count = [] {
    size_t count = 0;
    for (unsigned reg = 0; reg < 256; ++reg) count += opl2::is_register(static_cast<uint8_t>(reg));
    return count;
}();

// The DRO's code table: code i stands for the i-th OPL2 register in increasing order.
constexpr std::array<uint8_t, dro_register_count> dro_code_table = [] {
    std::array<uint8_t, dro_register_count> table{};
    size_t code = 0;
    for (unsigned reg = 0; reg < 256; ++reg)
        if (opl2::is_register(static_cast<uint8_t>(reg))) table[code++] = static_cast<uint8_t>(reg);
    return table;
}();

constexpr std::array<uint8_t, 256> dro_code_of = [] {
    std::array<uint8_t, 256> codes{};
    for (size_t code = 0; code < dro_code_table.size(); ++code)
        codes[dro_code_table[code]] = static_cast<uint8_t>(code);
    return codes;
}();

static_assert(dro_register_count == 123);

// The two codes after the table: a delay of value + 1 ms, and of (value + 1) × 256 ms.
constexpr uint8_t dro_short_delay = dro_register_count;
constexpr uint8_t dro_long_delay = dro_register_count + 1;
constexpr uint8_t dro_hardware_opl2 = 0;
constexpr uint8_t dro_format_interleaved = 0;
constexpr uint8_t dro_uncompressed = 0;

std::vector<uint8_t> dro_header(uint32_t pairs, uint32_t milliseconds) {
    std::vector<uint8_t> header;
    put_text(header, "DBRAWOPL");
    put_le16(header, 2);  // version 2.0
    put_le16(header, 0);
    put_le32(header, pairs);
    put_le32(header, milliseconds);
    header.insert(header.end(), {dro_hardware_opl2, dro_format_interleaved, dro_uncompressed, dro_short_delay,
                                 dro_long_delay, static_cast<uint8_t>(dro_code_table.size())});
    header.insert(header.end(), dro_code_table.begin(), dro_code_table.end());
    return header;
}

// Whole milliseconds from the start of the run to t, rounded down: each delay is the
// difference of two of these, so the fractions left over never add up to a drift.
int64_t whole_milliseconds(VirtualTime t) {
    return static_cast<int64_t>(static_cast<WideInt>(t) * 1000 / units_per_second);
}

class DroCapture final : public Capture {
public:
    explicit DroCapture(const std::string& path) : file_("--dro", path) {}

    void on_opl_write(VirtualTime t, uint8_t reg, uint8_t value) override {
        seen(t);
        if (!opl2::is_register(reg)) return;
        delay_until(t);
        pair(dro_code_of[reg], value);
    }
    void on_refresh(const RefreshView& view) override { seen(view.t); }
    void on_tick(int64_t, VirtualTime t) override { seen(t); }
    void on_exit(const ExitView& view) override { seen(view.t); }

    // The file lasts until the last moment the run reached, the program's end or, for
    // a run cut short, the last refresh, tick or write before it stopped.
    void finish() override {
        delay_until(last_seen_);
        const auto header = dro_header(pairs_, static_cast<uint32_t>(milliseconds_));
        file_.write(header.data(), header.size());
        file_.write(pairs_bytes_.data(), pairs_bytes_.size());
        file_.finish();
    }

private:
    void seen(VirtualTime t) { last_seen_ = std::max(last_seen_, t); }

    void delay_until(VirtualTime t) {
        int64_t delay = whole_milliseconds(t) - milliseconds_;
        milliseconds_ += delay;
        while (delay > 256) {
            const int64_t blocks = std::min<int64_t>(delay / 256, 256);
            pair(dro_long_delay, static_cast<uint8_t>(blocks - 1));
            delay -= blocks * 256;
        }
        if (delay > 0) pair(dro_short_delay, static_cast<uint8_t>(delay - 1));
    }

    void pair(uint8_t code, uint8_t value) {
        pairs_bytes_.insert(pairs_bytes_.end(), {code, value});
        ++pairs_;
    }

    CaptureFile file_;
    std::vector<uint8_t> pairs_bytes_;
    uint32_t pairs_ = 0;
    int64_t milliseconds_ = 0;
    VirtualTime last_seen_ = 0;
};

}  // namespace

std::unique_ptr<Capture> make_wav_capture(const std::string& path) { return std::make_unique<WavCapture>(path); }
std::unique_ptr<Capture> make_dro_capture(const std::string& path) { return std::make_unique<DroCapture>(path); }

}  // namespace platform::pc::capture
