#include "platform/machine/machine.h"

#include <algorithm>
#include <cstring>

#include "platform/machine/console_font.h"

namespace platform::host {
namespace {

Machine* active_machine = nullptr;

constexpr uint32_t memory_bytes = 0x100000 + 0x20000;
constexpr uint8_t console_columns = 40;
constexpr uint8_t console_rows = 25;
constexpr uint8_t text_colour = 7;  // the DOS default attribute's foreground
constexpr uint8_t cell_background = 0;
constexpr uint8_t release_bit = 0x80;

// The BIOS handler of IRQ 0 as the program finds it: it keeps no time of day here, but
// acknowledges the interrupt so that the controller delivers the next one.
void default_timer_handler() { current_machine().out_port(port::pic_command, end_of_interrupt); }

}  // namespace

Machine::Machine(MachineConfig config) : config_(config), memory_(memory_bytes, 0) {
    vectors_[timer_interrupt] = default_timer_handler;
    dac_ = default_vga_palette();
}

// ---- the clock --------------------------------------------------------------------

void Machine::advance_to(VirtualTime target) {
    for (;;) {
        if (stop_requested_) throw RunStopped{};
        const VirtualTime next_retrace = retrace_start(retraces_ + 1);
        const VirtualTime next_tick = timer_epoch_ + (timer_periods_ + 1) * timer_period(timer_divisor_);
        const VirtualTime next_event = std::min(next_retrace, next_tick);
        if (next_event > target) break;
        render_audio_until(next_event);
        now_ = next_event;
        if (next_event == next_retrace) {
            start_refresh();
        } else {
            ++timer_periods_;
            raise_timer_interrupt();
        }
    }
    render_audio_until(target);
    now_ = std::max(now_, target);
}

void Machine::wait_for_next_retrace() { advance_to(retrace_start(retraces_ + 1)); }

void Machine::start_refresh() {
    ++retraces_;
    for (const auto& [retrace, code] : scheduled_keys_)
        if (retrace == retraces_) key_event(code);
    const RefreshView view{retraces_, now_, screen()};
    for (auto* observer : observers_) observer->on_refresh(view);
}

bool Machine::in_retrace(VirtualTime t) const { return t >= refresh_period && t % refresh_period < retrace_length; }

VirtualTime Machine::next_status_edge(VirtualTime t) const {
    const VirtualTime frame_start = t / refresh_period * refresh_period;
    return in_retrace(t) ? frame_start + retrace_length : frame_start + refresh_period;
}

// A program that reads the same status twice with no time passing between is polling
// for a change: time moves to the next edge of the retrace bit, so a retrace wait ends
// exactly at the start of a retrace and a read inside a retrace first waits for its end.
uint8_t Machine::read_input_status() {
    auto status_at = [this](VirtualTime t) -> uint8_t { return in_retrace(t) ? retrace_bit | 0x01 : 0x00; };
    uint8_t status = status_at(now_);
    if (status_read_before_ && last_status_time_ == now_ && last_status_value_ == status) {
        advance_to(next_status_edge(now_));
        status = status_at(now_);
    }
    status_read_before_ = true;
    last_status_time_ = now_;
    last_status_value_ = status;
    return status;
}

// ---- timer, interrupt controller, interrupt flag ----------------------------------

void Machine::raise_timer_interrupt() {
    if (interrupts_enabled_ && !irq0_in_service_)
        deliver_timer_interrupt();
    else
        irq0_pending_ = true;  // the controller holds one request until it can be served
}

void Machine::deliver_timer_interrupt() {
    do {
        irq0_pending_ = false;
        const InterruptHandler handler = vectors_[timer_interrupt];
        if (handler != default_timer_handler) {
            ++program_ticks_;
            for (auto* observer : observers_) observer->on_tick(program_ticks_, now_);
        }
        irq0_in_service_ = true;
        interrupts_enabled_ = false;  // the processor clears IF on entry
        if (handler) handler();
        interrupts_enabled_ = true;  // IRET restores the flags of the interrupted code
    } while (irq0_pending_ && !irq0_in_service_);
}

void Machine::enable_interrupts() {
    interrupts_enabled_ = true;
    if (irq0_pending_ && !irq0_in_service_) deliver_timer_interrupt();
}

void Machine::write_timer(uint16_t port, uint8_t value) {
    if (port == port::pit_command) {
        const bool channel0 = (value >> 6) == 0;
        const bool low_then_high = ((value >> 4) & 0x3) == 0x3;
        if (channel0 && low_then_high) timer_expects_high_byte_ = false;
        return;
    }
    if (!timer_expects_high_byte_) {
        timer_low_byte_ = value;
        timer_expects_high_byte_ = true;
        return;
    }
    timer_expects_high_byte_ = false;
    const uint32_t divisor = timer_low_byte_ | (uint32_t{value} << 8);
    timer_divisor_ = divisor == 0 ? 65536 : divisor;
    timer_epoch_ = now_;  // the new count starts a fresh period
    timer_periods_ = 0;
}

// ---- ports ------------------------------------------------------------------------

uint8_t Machine::in_port(uint16_t port) {
    for (auto* observer : observers_) observer->on_port_read(port);
    switch (port) {
        case port::input_status: return read_input_status();
        case port::keyboard_data: return last_scan_code_;
        case port::opl_index: return 0x06;  // OPL2 status: no timer expired
        default: return 0xFF;
    }
}

void Machine::out_port(uint16_t port, uint8_t value) {
    for (auto* observer : observers_) observer->on_port_write(port, value);
    switch (port) {
        case port::pic_command:
            if (value == end_of_interrupt) irq0_in_service_ = false;
            break;
        case port::pit_command:
        case port::pit_channel0: write_timer(port, value); break;
        case port::dac_write_index:
        case port::dac_data: write_dac(port, value); break;
        case port::opl_index: opl_index_ = value; break;
        case port::opl_data: write_opl_data(value); break;
        default: break;
    }
}

void Machine::write_dac(uint16_t port, uint8_t value) {
    if (port == port::dac_write_index) {
        dac_index_ = value;
        dac_component_ = 0;
        return;
    }
    PaletteEntry& entry = dac_[dac_index_];
    const uint8_t level = value & 0x3F;
    if (dac_component_ == 0) entry.red = level;
    if (dac_component_ == 1) entry.green = level;
    if (dac_component_ == 2) entry.blue = level;
    if (++dac_component_ == 3) {
        dac_component_ = 0;
        ++dac_index_;
    }
}

void Machine::write_opl_data(uint8_t value) {
    render_audio_until(now_);
    opl_registers_[opl_index_] = value;
    opl_written_ = true;
    if (opl_chip_) opl_chip_->write(opl_index_, value);
    for (auto* observer : observers_) observer->on_opl_write(now_, opl_index_, value);
}

void Machine::render_audio_until(VirtualTime t) {
    if (!opl_chip_) return;
    const int64_t due = samples_until(t, opl_sample_rate_hz);
    while (opl_samples_made_ < due) {
        const size_t count = static_cast<size_t>(std::min<int64_t>(due - opl_samples_made_, 4096));
        audio_scratch_.resize(count);
        // A chip that no program has written to yet is silent, so the emulation is
        // spared the work (flag and trails never write to it).
        if (opl_written_)
            opl_chip_->generate(audio_scratch_.data(), count);
        else
            std::fill(audio_scratch_.begin(), audio_scratch_.end(), int16_t{0});
        opl_samples_made_ += static_cast<int64_t>(count);
        for (auto* observer : observers_) observer->on_audio(audio_scratch_.data(), count);
    }
}

// ---- video, console, keyboard, memory, end ----------------------------------------

void Machine::set_video_mode(uint8_t mode) {
    mode_ = mode;
    cursor_row_ = 0;
    cursor_column_ = 0;
    if (mode == video_mode::graphics_320x200) {
        std::memset(memory_.data() + video_linear, 0, frame_bytes);
        dac_ = default_vga_palette();
        dac_index_ = 0;
        dac_component_ = 0;
    }
}

void Machine::set_cursor_position(uint8_t row, uint8_t column) {
    cursor_row_ = row;
    cursor_column_ = column;
}

void Machine::display_string(const char* text) {
    for (const char* c = text; *c != '$'; ++c) console_character(*c);
    if (mode_ != video_mode::graphics_320x200 && config_.text_console) std::fflush(config_.text_console);
}

void Machine::console_character(char c) {
    if (mode_ != video_mode::graphics_320x200) {
        if (config_.text_console) std::fputc(c, config_.text_console);
        return;
    }
    switch (c) {
        case '\r': cursor_column_ = 0; return;
        case '\n': next_console_row(); return;
        case '\a': return;
        case '\b':
            if (cursor_column_ > 0) --cursor_column_;
            return;
        default: break;
    }
    draw_glyph(static_cast<uint8_t>(c));
    if (++cursor_column_ == console_columns) {
        cursor_column_ = 0;
        next_console_row();
    }
}

// Past the last row the screen scrolls up by one text row, as the BIOS teletype does.
void Machine::next_console_row() {
    if (cursor_row_ + 1 < console_rows) {
        ++cursor_row_;
        return;
    }
    uint8_t* video = memory_.data() + video_linear;
    constexpr size_t text_row_bytes = 8 * frame_width;
    std::memmove(video, video + text_row_bytes, frame_bytes - text_row_bytes);
    std::memset(video + frame_bytes - text_row_bytes, cell_background, text_row_bytes);
}

void Machine::draw_glyph(uint8_t character) {
    if (cursor_row_ >= console_rows || cursor_column_ >= console_columns) return;
    const Glyph& glyph = console_glyph(character);
    uint8_t* cell = memory_.data() + video_linear + cursor_row_ * 8 * frame_width + cursor_column_ * 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            cell[y * frame_width + x] = (glyph[y] & (0x80 >> x)) ? text_colour : cell_background;
}

void Machine::key_event(uint8_t scan_code) {
    last_scan_code_ = scan_code;
    const bool is_make = (scan_code & release_bit) == 0;
    if (is_make && type_ahead_.size() < type_ahead_capacity) type_ahead_.push_back(scan_code);
}

Frame Machine::segment_frame(uint16_t segment) { return Frame(memory_.data() + uint32_t{segment} * 16); }

Frame Machine::allocate_frame() {
    const uint32_t heap_end = std::min<uint32_t>(heap_linear + config_.heap_bytes, video_linear);
    if (heap_end < heap_next_ || heap_end - heap_next_ < frame_bytes) return Frame();
    Frame block(memory_.data() + heap_next_);
    heap_next_ += frame_bytes;
    return block;
}

void Machine::terminate(uint8_t exit_status) {
    ended_ = true;
    exit_status_ = exit_status;
    const ExitView view{now_, exit_status, screen(), timer_divisor_};
    for (auto* observer : observers_) observer->on_exit(view);
    throw ProgramEnded{exit_status};
}

// ---- the current machine ----------------------------------------------------------

Machine& current_machine() { return *active_machine; }

MachineScope::MachineScope(Machine& machine) : previous_(active_machine) { active_machine = &machine; }
MachineScope::~MachineScope() { active_machine = previous_; }

}  // namespace platform::host
