// The probe: run-log records written from DOS. Records made in the timer interrupt
// cannot call DOS (the main flow may be inside it), so every record goes into one of
// two buffers under cli, and the main flow swaps them and writes the full one out
// with DOS's file functions at the points where it records anyway.

#include "platform/dos/probe.h"

#include <array>

#include "platform/dos/real_mode.h"
#include "platform/dos/start_up.h"
#include "platform/platform.h"

namespace platform::dos {
namespace {

constexpr uint16_t buffer_bytes = 6144;
constexpr uint16_t write_out_at = buffer_bytes / 2;
constexpr uint16_t dac_read_index = 0x3C7;

struct Buffer {
    std::array<char, buffer_bytes> bytes;
    uint16_t used;
};

struct ProbeState {
    std::array<uint32_t, 256> crc_table;
    std::array<Buffer, 2> buffers;
    uint8_t filling;
    bool overflowed;
    uint16_t file;
    uint8_t mode;
    bool retrace_seen;  // the last read of the status port had the retrace bit
    uint8_t opl_index;
    uint32_t refreshes;
    uint32_t ticks;
    uint8_t timer_bytes_written;  // of the divisor after the last command
    uint32_t timer_divisor;
    uint16_t timer_low;
};
ProbeState probe;

void build_crc_table() {
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        probe.crc_table[n] = c;
    }
}

uint32_t crc_step(uint32_t crc, uint8_t byte) { return probe.crc_table[(crc ^ byte) & 0xFF] ^ (crc >> 8); }

// zlib's CRC-32 of the 64000 bytes of video memory, read through FS loaded once.
uint32_t video_crc() {
    uint32_t crc = 0xFFFFFFFFu;
    asm volatile("movw %w0, %%fs" : : "r"(video_segment));
    for (uint32_t offset = 0; offset < frame_bytes; ++offset) {
        uint8_t byte;
        asm volatile("movb %%fs:(%1), %0" : "=q"(byte) : "r"(offset));
        crc = crc_step(crc, byte);
    }
    return ~crc;
}

// The DAC read back from entry 0; the programs always set the write index before
// writing, so reading does not disturb them.
uint32_t dac_crc() {
    uint32_t crc = 0xFFFFFFFFu;
    out_byte(dac_read_index, 0);
    for (int i = 0; i < 768; ++i) crc = crc_step(crc, in_byte(port::dac_data));
    return ~crc;
}

// A record under construction.
struct Line {
    std::array<char, 128> text;
    uint16_t length = 0;

    Line& operator<<(const char* s) {
        while (*s) text[length++] = *s++;
        return *this;
    }
    Line& operator<<(uint32_t value) {
        char digits[10];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) text[length++] = digits[--n];
        return *this;
    }
    Line& hex(uint32_t value, int digits) {
        constexpr char hex_digits[] = "0123456789abcdef";
        text[length++] = '"';
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text[length++] = hex_digits[(value >> shift) & 0xF];
        text[length++] = '"';
        return *this;
    }
    Line& mode(uint8_t value) {
        *this << ",\"mode\":\"0x";
        constexpr char hex_digits[] = "0123456789abcdef";
        text[length++] = hex_digits[value >> 4];
        text[length++] = hex_digits[value & 0xF];
        return *this << "\"";
    }
    // The two CRCs, given in mode 0x13 only, as the run log does.
    Line& screen() {
        mode(probe.mode);
        if (probe.mode == video_mode::graphics_320x200) {
            *this << ",\"video_crc32\":";
            hex(video_crc(), 8);
            *this << ",\"dac_crc32\":";
            hex(dac_crc(), 8);
        }
        return *this;
    }
};

void append(const Line& line) {
    const uint32_t flags = save_flags_and_disable();
    Buffer& buffer = probe.buffers[probe.filling];
    if (buffer.used + line.length + 1 > buffer_bytes) {
        probe.overflowed = true;
    } else {
        for (uint16_t i = 0; i < line.length; ++i) buffer.bytes[buffer.used++] = line.text[i];
        buffer.bytes[buffer.used++] = '\n';
    }
    restore_flags(flags);
}

void write_file(const char* bytes, uint16_t count) {
    if (count != 0) dos_call(0x4000, probe.file, count, reinterpret_cast<uint32_t>(bytes));
}

// Main flow only: the buffer being filled is swapped for the empty one, then written.
void write_out() {
    const uint32_t flags = save_flags_and_disable();
    Buffer& full = probe.buffers[probe.filling];
    probe.filling ^= 1;
    restore_flags(flags);
    write_file(full.bytes.data(), full.used);
    full.used = 0;
}

void append_from_main_flow(const Line& line) {
    append(line);
    if (probe.buffers[probe.filling].used >= write_out_at) write_out();
}

void record_refresh() {
    Line line;
    line << "{\"event\":\"refresh\",\"n\":" << ++probe.refreshes;
    line.screen() << "}";
    append_from_main_flow(line);
}

// The paint left untouched at the bottom of a stack tells how deep it went.
uint32_t stack_depth(const uint8_t* bottom, const uint8_t* top) {
    const uint8_t* p = bottom;
    while (p < top && *p == stack_paint) ++p;
    return static_cast<uint32_t>(top - p);
}

}  // namespace

void probe_start() {
    probe.mode = video_mode::text_80x25;
    probe.timer_divisor = 65536;
    build_crc_table();
    const DosResult created = dos_call(0x3C00, 0, 0, reinterpret_cast<uint32_t>("PROBE.LOG"));
    if (created.failed) {
        display_string("Cannot create PROBE.LOG: make the current drive writable.\r\n$");
        dos_call(0x4C01);
    }
    probe.file = created.ax;
}

void probe_port_read(uint16_t port, uint8_t value) {
    if (port != port::input_status) return;
    const bool retrace = (value & retrace_bit) != 0;
    if (retrace && !probe.retrace_seen) record_refresh();
    probe.retrace_seen = retrace;
}

void probe_port_write(uint16_t port, uint8_t value) {
    if (port == port::opl_index) probe.opl_index = value;
    if (port == port::opl_data) {
        Line line;
        line << "{\"event\":\"opl\",\"reg\":" << probe.opl_index << ",\"val\":" << value << "}";
        append_from_main_flow(line);
    }
    if (port == port::pit_command) probe.timer_bytes_written = 0;
    if (port == port::pit_channel0) {
        if (probe.timer_bytes_written++ == 0) {
            probe.timer_low = value;
        } else {
            const uint32_t divisor = uint32_t{value} << 8 | probe.timer_low;
            probe.timer_divisor = divisor == 0 ? 65536 : divisor;
        }
    }
}

void probe_mode_set(uint8_t mode) { probe.mode = mode; }

void probe_pass() { record_refresh(); }

// In the interrupt: buffered only, written out by the main flow later.
void probe_tick() {
    Line line;
    line << "{\"event\":\"tick\",\"n\":" << ++probe.ticks << "}";
    append(line);
}

void probe_exit(uint8_t exit_status) {
    Line line;
    line << "{\"event\":\"exit\",\"code\":" << exit_status;
    line.screen() << ",\"timer_divisor\":" << probe.timer_divisor << "}";
    append(line);
    Line stacks;
    stacks << "{\"event\":\"stacks\",\"main_bytes\":" << stack_depth(__main_stack_bottom, __main_stack_top)
           << ",\"main_size\":" << static_cast<uint32_t>(__main_stack_top - __main_stack_bottom)
           << ",\"handler_bytes\":" << stack_depth(__handler_stack_bottom, __handler_stack_top)
           << ",\"handler_size\":" << static_cast<uint32_t>(__handler_stack_top - __handler_stack_bottom) << "}";
    append(stacks);
    if (probe.overflowed) {
        Line overflow;
        overflow << "{\"event\":\"overflow\"}";
        append(overflow);
    }
    write_out();
    dos_call(0x3E00, probe.file);
}

}  // namespace platform::dos
