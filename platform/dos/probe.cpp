// The probe: run-log records written from DOS. Records made in the timer interrupt
// cannot call DOS (the main flow may be inside it), so every record goes into one of
// two buffers under cli, and the main flow swaps them and writes the full one out
// with DOS's file functions at the points where it records anyway.

#include "platform/dos/probe.h"

#include <array>

#include "platform/dos/real_mode.h"
#include "platform/dos/start_up.h"
#include "platform/dos/text_output.h"
#include "platform/platform.h"
#include "platform/run_log_record.h"

namespace platform::dos {
namespace {

constexpr uint16_t buffer_bytes = 6144;
constexpr uint16_t write_out_at = buffer_bytes / 2;
constexpr uint16_t dac_read_index = 0x3C7;

// The console in mode 0x13: 40 × 25 cells of 8 × 8 pixels.
constexpr uint8_t text_columns = 40;
constexpr uint8_t text_rows = 25;
constexpr uint16_t max_text_cells = 128;
constexpr uint8_t cell_pixels = 8;

struct TextCell {
    uint8_t row;
    uint8_t column;
};

struct Buffer {
    std::array<char, buffer_bytes> bytes;
    uint16_t used;
};

struct ProbeState {
    // crc_tables[k][b]: the CRC register after byte b and k zero bytes, so that four
    // bytes are folded in one step.
    std::array<std::array<uint32_t, 256>, 4> crc_tables;
    std::array<Buffer, 2> buffers;
    uint8_t filling;
    bool overflowed;
    uint16_t file;
    uint8_t mode;
    bool in_interrupt;  // the timer handler is running: no DOS calls
    bool retrace_seen;  // the last read of the status port had the retrace bit
    uint8_t opl_index;
    uint32_t refreshes;
    uint32_t ticks;
    uint8_t timer_bytes_written;  // of the divisor after the last command
    uint32_t timer_divisor;
    uint16_t timer_low;
    // The console's text cells written since the last mode set, in the order written.
    uint8_t cursor_row;
    uint8_t cursor_column;
    std::array<std::array<bool, text_columns>, text_rows> in_text;
    std::array<TextCell, max_text_cells> text_cells;
    uint16_t text_cell_count;
};
ProbeState probe;

void build_crc_tables() {
    auto& tables = probe.crc_tables;
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (uint32_t n = 0; n < 256; ++n)
        for (int k = 1; k < 4; ++k) tables[k][n] = tables[0][tables[k - 1][n] & 0xFF] ^ (tables[k - 1][n] >> 8);
}

uint32_t crc_step(uint32_t crc, uint8_t byte) { return probe.crc_tables[0][(crc ^ byte) & 0xFF] ^ (crc >> 8); }

// zlib's CRC-32 of the 64000 bytes of video memory, read four bytes at a time
// through FS loaded once. With blank_text, every text cell's bytes count as 0: the
// part of the picture that the console does not draw, which matches the emulated PC's
// whatever font and colour DOS uses.
uint32_t video_crc(bool blank_text) {
    const auto& t = probe.crc_tables;
    uint32_t crc = 0xFFFFFFFFu;
    asm volatile("movw %w0, %%fs" : : "r"(video_segment));
    for (uint32_t offset = 0; offset < frame_bytes; offset += 4) {
        uint32_t word;
        asm volatile("movl %%fs:(%1), %0" : "=r"(word) : "r"(offset));
        if (blank_text) {
            const uint32_t y = offset / frame_width;
            const uint32_t x = offset % frame_width;
            if (probe.in_text[y / cell_pixels][x / cell_pixels]) word = 0;
        }
        crc ^= word;
        crc = t[3][crc & 0xFF] ^ t[2][(crc >> 8) & 0xFF] ^ t[1][(crc >> 16) & 0xFF] ^ t[0][crc >> 24];
    }
    return ~crc;
}

// The glyphs' shapes: for each text cell in the order written, its 64 pixels row by
// row as 1 where set and 0 where clear, whatever their colour.
uint32_t text_shape_crc() {
    const Frame video(video_segment);
    uint32_t crc = 0xFFFFFFFFu;
    for (uint16_t i = 0; i < probe.text_cell_count; ++i) {
        const TextCell cell = probe.text_cells[i];
        for (uint16_t y = 0; y < cell_pixels; ++y)
            for (uint16_t x = 0; x < cell_pixels; ++x) {
                const auto offset =
                    static_cast<uint16_t>((cell.row * cell_pixels + y) * frame_width + cell.column * cell_pixels + x);
                crc = crc_step(crc, video.read_byte(offset) != 0 ? 1 : 0);
            }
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

// A record under construction; the tick's, made on the handler's stack, is short.
template <uint16_t capacity>
struct Line {
    std::array<char, capacity> text;
    uint16_t length = 0;

    Line& operator<<(const char* s) {
        while (*s) text[length++] = *s++;
        return *this;
    }
    Line& operator<<(uint32_t value) {
        length = static_cast<uint16_t>(append_decimal(text.data() + length, value) - text.data());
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
        *this << run_log::field_mode << "\"0x";
        constexpr char hex_digits[] = "0123456789abcdef";
        text[length++] = hex_digits[value >> 4];
        text[length++] = hex_digits[value & 0xF];
        return *this << "\"";
    }
    // The two CRCs, given in mode 0x13 only, as the run log does.
    Line& screen() {
        mode(probe.mode);
        if (probe.mode == video_mode::graphics_320x200) {
            *this << run_log::field_video_crc32;
            hex(video_crc(false), 8);
            *this << run_log::field_dac_crc32;
            hex(dac_crc(), 8);
            if (probe.text_cell_count != 0) {
                *this << ",\"outside_text_crc32\":";
                hex(video_crc(true), 8);
                *this << ",\"text_shape_crc32\":";
                hex(text_shape_crc(), 8);
            }
        }
        return *this;
    }
};

template <uint16_t capacity>
void append(const Line<capacity>& line) {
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

using Record = Line<160>;
using ShortRecord = Line<48>;  // a tick's or an OPL2 write's, small enough for the handler's stack

// Records made in the interrupt stay in the buffer; the main flow writes out once the
// buffer is half full.
template <uint16_t capacity>
void append_and_write_out(const Line<capacity>& line) {
    append(line);
    if (!probe.in_interrupt && probe.buffers[probe.filling].used >= write_out_at) write_out();
}

void record_refresh() {
    Record line;
    line << run_log::refresh_event << run_log::field_n << ++probe.refreshes;
    line.screen() << run_log::record_end;
    append_and_write_out(line);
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
    // A retrace already under way at the program's first read of the status port began
    // before it could see it begin: the host's run starts outside a retrace and has no
    // refresh for it. Where the program starts is the stub's and DOS's timing.
    probe.retrace_seen = true;
    probe.timer_divisor = 65536;
    build_crc_tables();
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
        ShortRecord line;
        line << run_log::opl_event << run_log::field_reg << probe.opl_index << run_log::field_val << value
             << run_log::record_end;
        append_and_write_out(line);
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

void probe_mode_set(uint8_t mode) {
    probe.mode = mode;
    probe.in_text = {};
    probe.text_cell_count = 0;
}

void probe_cursor(uint8_t row, uint8_t column) {
    probe.cursor_row = row;
    probe.cursor_column = column;
}

// Each character takes the cursor's cell and moves it one cell on, as the console does
// with the programs' lines (none wraps).
void probe_text(const char* text) {
    Record line;
    line << "{\"event\":\"text\",\"row\":" << probe.cursor_row << ",\"column\":" << probe.cursor_column;
    uint32_t length = 0;
    for (; *text != '$'; ++text, ++length) {
        if (probe.cursor_row < text_rows && probe.cursor_column < text_columns &&
            !probe.in_text[probe.cursor_row][probe.cursor_column] && probe.text_cell_count < max_text_cells) {
            probe.in_text[probe.cursor_row][probe.cursor_column] = true;
            probe.text_cells[probe.text_cell_count++] = {probe.cursor_row, probe.cursor_column};
        }
        ++probe.cursor_column;
    }
    line << ",\"length\":" << length << "}";
    append_and_write_out(line);
}

void probe_pass() { record_refresh(); }

void probe_interrupt_end() { probe.in_interrupt = false; }

// In the interrupt: buffered only, written out by the main flow later.
void probe_tick() {
    probe.in_interrupt = true;
    ShortRecord line;
    line << run_log::tick_event << run_log::field_n << ++probe.ticks << run_log::record_end;
    append(line);
}

void probe_exit(uint8_t exit_status) {
    Record line;
    line << run_log::exit_event << run_log::field_code << exit_status;
    line.screen() << run_log::field_timer_divisor << probe.timer_divisor << run_log::record_end;
    append(line);
    Record stacks;
    stacks << "{\"event\":\"stacks\",\"main_bytes\":" << stack_depth(__main_stack_bottom, __main_stack_top)
           << ",\"main_size\":" << static_cast<uint32_t>(__main_stack_top - __main_stack_bottom)
           << ",\"handler_bytes\":" << stack_depth(__handler_stack_bottom, __handler_stack_top)
           << ",\"handler_size\":" << static_cast<uint32_t>(__handler_stack_top - __handler_stack_bottom) << "}";
    append(stacks);
    if (probe.overflowed) {
        Record overflow;
        overflow << "{\"event\":\"overflow\"}";
        append(overflow);
    }
    write_out();
    dos_call(0x3E00, probe.file);
}

}  // namespace platform::dos
