#pragma once
// The emulated PC: conventional and video memory, the processor's interrupt flag and
// vector table, and the devices, each its own plain state with the ports it claims and
// the handlers of their reads and writes (vga.h, timer.h, keyboard.h, opl2.h), with the
// BIOS and DOS services apart from them (bios_services.h, dos_services.h), all driven by
// one virtual clock on one thread. Time moves only where the program waits on the
// hardware (the retrace status port, the host's pacing point); retraces and timer
// interrupts happen at their exact virtual times as it moves. Front ends and captures
// watch the machine through MachineObserver.

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/machine/bios_services.h"
#include "platform/machine/default_palette.h"
#include "platform/machine/dos_services.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine_observer.h"
#include "platform/machine/opl2.h"
#include "platform/machine/opl_chip.h"
#include "platform/machine/timer.h"
#include "platform/machine/vga.h"
#include "platform/machine/virtual_time.h"
#include "platform/platform.h"

namespace platform::pc {

// Thrown by the host to unwind a program that the user stopped (Ctrl+C, window closed).
struct RunStopped {};
// Thrown by terminate() to unwind the program to the host once it has ended.
struct ProgramEnded {
    int exit_status;
};

struct MachineConfig {
    uint32_t heap_bytes = 0x90000;     // conventional memory free for the heap
    std::FILE* text_console = stdout;  // where text-mode console output goes; null: dropped
};

class Machine {
public:
    explicit Machine(MachineConfig config = {});
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // Programs' services.
    void set_video_mode(uint8_t mode);
    void set_cursor_position(uint8_t row, uint8_t column);
    void display_string(const char* text);
    void flush_keyboard() { bios_.type_ahead.clear(); }
    [[noreturn]] void terminate(uint8_t exit_status);
    uint8_t in_port(uint16_t port);
    void out_port(uint16_t port, uint8_t value);
    InterruptHandler interrupt_vector(uint8_t number) const { return vectors_[number]; }
    void set_interrupt_vector(uint8_t number, InterruptHandler handler) { vectors_[number] = handler; }
    void disable_interrupts() { interrupts_enabled_ = false; }
    void enable_interrupts();
    Frame segment_frame(uint16_t segment);
    Frame allocate_frame();
    void wait_for_next_retrace();

    // The clock.
    VirtualTime now() const { return now_; }
    void advance_to(VirtualTime target);
    int64_t retraces_started() const { return vga_.retraces; }

    // Front ends.
    void add_observer(MachineObserver* observer) { observers_.push_back(observer); }
    void add_port_observer(PortObserver* observer) { port_observers_.push_back(observer); }
    // A key of the host pressed or released: its codes reach port 0x60 one a refresh,
    // at the end of the refresh's reports to the observers (so a key that came in while
    // a front end waited at refresh n is read from refresh n on).
    void key_event(Set1Key key, bool pressed) { keyboard_.queue(key, pressed); }
    // While inhibited, the keyboard sends none of the keys' codes (and keeps them).
    void inhibit_keyboard(bool inhibited) { keyboard_.inhibited = inhibited; }
    // The keyboard sends scan_code now (a scheduled key, or a test's).
    void send_scan_code(uint8_t scan_code);
    void schedule_key(int64_t retrace, uint8_t scan_code) { scheduled_keys_.emplace_back(retrace, scan_code); }
    void set_opl_chip(std::unique_ptr<OplChip> chip) { opl_.chip = std::move(chip); }
    void request_stop() { stop_requested_ = true; }  // safe from a signal handler
    bool stop_requested() const { return stop_requested_; }

    // Inspection, for front ends and tests.
    ScreenView screen() const { return {vga_.mode, memory_.data() + video_linear, &vga_.dac.entries}; }
    const Palette& dac() const { return vga_.dac.entries; }
    uint8_t video_mode() const { return vga_.mode; }
    uint32_t timer_divisor() const { return timer_.divisor; }
    bool interrupts_enabled() const { return interrupts_enabled_; }
    uint8_t opl_register(uint8_t reg) const { return opl_.registers[reg]; }
    size_t type_ahead_count() const { return bios_.type_ahead.size(); }
    std::pair<uint8_t, uint8_t> cursor() const { return {bios_.cursor_row, bios_.cursor_column}; }
    uint8_t* memory_at(uint32_t linear) { return memory_.data() + linear; }

    static constexpr uint32_t video_linear = 0xA0000;

private:
    void start_refresh();
    void serve_timer_interrupts();
    void teletype(char c);
    void draw_glyph(uint8_t character);
    void next_console_row();

    MachineConfig config_;
    // 1 MiB of real-mode address space plus room for a 64 KiB handle near its top, so
    // that every segment:offset a handle forms stays inside this array.
    std::vector<uint8_t> memory_;
    VirtualTime now_ = 0;
    std::vector<MachineObserver*> observers_;
    std::vector<PortObserver*> port_observers_;
    std::atomic<bool> stop_requested_{false};

    // The processor: the interrupt vector table and the interrupt flag.
    std::array<InterruptHandler, 256> vectors_{};
    bool interrupts_enabled_ = true;

    // The devices.
    Vga vga_;
    IntervalTimer timer_;
    InterruptController pic_;
    Keyboard keyboard_;
    Opl2 opl_;

    // The BIOS and DOS.
    BiosState bios_;
    DosHeap heap_;

    int64_t program_ticks_ = 0;                                // IRQ 0s served by the program's own handler
    std::vector<std::pair<int64_t, uint8_t>> scheduled_keys_;  // (retrace, scan code)
};

// The machine that the platform calls of the running program act on.
Machine& current_machine();

// Makes a machine the current one for its lifetime (the host's run, or a test).
class MachineScope {
public:
    explicit MachineScope(Machine& machine);
    ~MachineScope();
    MachineScope(const MachineScope&) = delete;
    MachineScope& operator=(const MachineScope&) = delete;

private:
    Machine* previous_;
};

}  // namespace platform::pc
