#include "platform/machine/machine.h"

#include <algorithm>

namespace platform::pc {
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
        opl_.render_until(next_event, observers_);
        now_ = next_event;
        if (next_event == next_retrace) {
            start_refresh();
        } else {
            ++timer_.periods_ended;
            pic_.raise_irq0();
            serve_timer_interrupts();
        }
    }
    opl_.render_until(target, observers_);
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

// ---- timer interrupt, interrupt controller, interrupt flag ------------------------

// The controller holds one request while the interrupt flag is off or an interrupt is
// in service; the processor takes it as soon as neither holds it back.
void Machine::serve_timer_interrupts() {
    while (interrupts_enabled_ && pic_.irq0_ready()) {
        pic_.acknowledge_irq0();
        const InterruptHandler handler = vectors_[timer_interrupt];
        if (handler != default_timer_handler) {
            ++program_ticks_;
            for (auto* observer : observers_) observer->on_tick(program_ticks_, now_);
        }
        interrupts_enabled_ = false;  // the processor clears IF on entry
        if (handler) handler();
        interrupts_enabled_ = true;  // IRET restores the flags of the interrupted code
    }
}

void Machine::enable_interrupts() {
    interrupts_enabled_ = true;
    serve_timer_interrupts();
}

// ---- ports ------------------------------------------------------------------------

// Each device claims its ports and decodes its own accesses; a port that no device
// answers reads 0xFF, as an undriven bus does, and ignores writes. The VGA comes first:
// trails writes 768 DAC bytes a refresh.
uint8_t Machine::in_port(uint16_t port) {
    for (auto* observer : port_observers_) observer->on_port_read(port);
    if (Vga::claims(port)) return vga_.read_port(port, *this);
    if (Keyboard::claims(port)) return keyboard_.read_port(port);
    if (Opl2::claims(port)) return opl_.read_port(port);
    return 0xFF;
}

void Machine::out_port(uint16_t port, uint8_t value) {
    for (auto* observer : port_observers_) observer->on_port_write(port, value);
    if (Vga::claims(port))
        vga_.write_port(port, value);
    else if (Opl2::claims(port))
        opl_.write_port(port, value, now_, observers_);
    else if (IntervalTimer::claims(port))
        timer_.write_port(port, value, now_);
    else if (InterruptController::claims(port))
        pic_.write_port(port, value);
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

}  // namespace platform::pc
