#include "platform/machine/machine.h"

#include <algorithm>

namespace platform::host {
namespace {

Machine* active_machine = nullptr;

constexpr uint32_t memory_bytes = 0x100000 + 0x20000;

}  // namespace

Machine::Machine(MachineConfig config) : config_(config), memory_(memory_bytes, 0) {
    vectors_[timer_interrupt] = default_timer_handler;
}

// ---- the clock --------------------------------------------------------------------

void Machine::advance_to(VirtualTime target) {
    for (;;) {
        if (stop_requested_) throw RunStopped{};
        const VirtualTime next_retrace = retrace_start(vga_.retraces + 1);
        const VirtualTime next_tick = timer_.next_period_end();
        const VirtualTime next_event = std::min(next_retrace, next_tick);
        if (next_event > target) break;
        render_audio_until(next_event);
        now_ = next_event;
        if (next_event == next_retrace) {
            start_refresh();
        } else {
            ++timer_.periods_ended;
            raise_timer_interrupt();
        }
    }
    render_audio_until(target);
    now_ = std::max(now_, target);
}

void Machine::wait_for_next_retrace() { advance_to(retrace_start(vga_.retraces + 1)); }

void Machine::start_refresh() {
    ++vga_.retraces;
    for (const auto& [retrace, code] : scheduled_keys_)
        if (retrace == vga_.retraces) send_scan_code(code);
    const RefreshView view{vga_.retraces, now_, screen()};
    for (auto* observer : observers_) observer->on_refresh(view);
    if (const auto code = keyboard_.take_next()) send_scan_code(*code);
}

// A program that reads the same status twice with no time passing between is polling
// for a change: time moves to the next edge of the retrace bit, so a retrace wait ends
// exactly at the start of a retrace and a read inside a retrace first waits for its end.
uint8_t Machine::read_input_status() {
    uint8_t status = input_status_register(in_vertical_retrace(now_));
    if (vga_.status_read_before && vga_.last_status_time == now_ && vga_.last_status_value == status) {
        advance_to(next_retrace_edge(now_));
        status = input_status_register(in_vertical_retrace(now_));
    }
    vga_.status_read_before = true;
    vga_.last_status_time = now_;
    vga_.last_status_value = status;
    return status;
}

// ---- timer interrupt, interrupt controller, interrupt flag ------------------------

void Machine::raise_timer_interrupt() {
    if (interrupts_enabled_ && !pic_.irq0_in_service)
        deliver_timer_interrupt();
    else
        pic_.irq0_pending = true;  // the controller holds one request until it can be served
}

void Machine::deliver_timer_interrupt() {
    do {
        pic_.irq0_pending = false;
        const InterruptHandler handler = vectors_[timer_interrupt];
        if (handler != default_timer_handler) {
            ++program_ticks_;
            for (auto* observer : observers_) observer->on_tick(program_ticks_, now_);
        }
        pic_.irq0_in_service = true;
        interrupts_enabled_ = false;  // the processor clears IF on entry
        if (handler) handler();
        interrupts_enabled_ = true;  // IRET restores the flags of the interrupted code
    } while (pic_.irq0_pending && !pic_.irq0_in_service);
}

void Machine::enable_interrupts() {
    interrupts_enabled_ = true;
    if (pic_.irq0_pending && !pic_.irq0_in_service) deliver_timer_interrupt();
}

// ---- ports ------------------------------------------------------------------------

uint8_t Machine::in_port(uint16_t port) {
    for (auto* observer : port_observers_) observer->on_port_read(port);
    switch (port) {
        case port::input_status: return read_input_status();
        case port::keyboard_data: return keyboard_.last_scan_code;
        case port::opl_index: return opl_status_register(false, false);
        default: return 0xFF;
    }
}

void Machine::out_port(uint16_t port, uint8_t value) {
    for (auto* observer : port_observers_) observer->on_port_write(port, value);
    switch (port) {
        case port::pic_command:
            if (value == end_of_interrupt) pic_.irq0_in_service = false;
            break;
        case port::pit_command: timer_.write_command(value); break;
        case port::pit_channel0: timer_.write_divisor_byte(value, now_); break;
        case port::dac_write_index: vga_.dac.set_write_index(value); break;
        case port::dac_data: vga_.dac.write_data(value); break;
        case port::opl_index: opl_.index = value; break;
        case port::opl_data: write_opl_data(value); break;
        default: break;
    }
}

void Machine::write_opl_data(uint8_t value) {
    render_audio_until(now_);
    opl_.registers[opl_.index] = value;
    opl_.written = true;
    if (opl_chip_) opl_chip_->write(opl_.index, value);
    for (auto* observer : observers_) observer->on_opl_write(now_, opl_.index, value);
}

void Machine::render_audio_until(VirtualTime t) {
    if (!opl_chip_) return;
    const int64_t due = samples_until(t, opl_sample_rate_hz);
    while (opl_.samples_made < due) {
        const size_t count = static_cast<size_t>(std::min<int64_t>(due - opl_.samples_made, 4096));
        audio_scratch_.resize(count);
        // A chip that no program has written to yet is silent, so the emulation is
        // spared the work (flag and trails never write to it).
        if (opl_.written)
            opl_chip_->generate(audio_scratch_.data(), count);
        else
            std::fill(audio_scratch_.begin(), audio_scratch_.end(), int16_t{0});
        opl_.samples_made += static_cast<int64_t>(count);
        for (auto* observer : observers_) observer->on_audio(audio_scratch_.data(), count);
    }
}

// ---- keyboard, memory -------------------------------------------------------------

// The keyboard sends the code to its port; the BIOS's keyboard interrupt keeps the make
// codes in the type-ahead buffer while there is room.
void Machine::send_scan_code(uint8_t scan_code) {
    keyboard_.last_scan_code = scan_code;
    if (is_make_code(scan_code) && bios_.type_ahead.size() < type_ahead_capacity) bios_.type_ahead.push_back(scan_code);
}

Frame Machine::segment_frame(uint16_t segment) { return Frame(memory_.data() + uint32_t{segment} * 16); }

// ---- the current machine ----------------------------------------------------------

Machine& current_machine() { return *active_machine; }

MachineScope::MachineScope(Machine& machine) : previous_(active_machine) { active_machine = &machine; }
MachineScope::~MachineScope() { active_machine = previous_; }

}  // namespace platform::host
