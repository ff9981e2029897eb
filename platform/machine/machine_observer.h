#pragma once
// How front ends and captures watch the machine: the screen at each retrace and at the
// end, the program's timer ticks, the OPL2's writes and samples, and, apart, every port
// access.

#include <cstddef>
#include <cstdint>

#include "platform/machine/default_palette.h"
#include "platform/machine/virtual_time.h"
#include "platform/platform.h"

namespace platform::pc {

// The state of video memory and the DAC at the start of a retrace, or at the end.
struct ScreenView {
    uint8_t mode = video_mode::text_80x25;
    const uint8_t* video = nullptr;  // 64000 bytes at segment 0xA000
    const Palette* dac = nullptr;
    bool is_graphics() const { return mode == video_mode::graphics_320x200; }
};

struct RefreshView {
    int64_t n = 0;  // retrace number, from 1
    VirtualTime t = 0;
    ScreenView screen;
};

struct ExitView {
    VirtualTime t = 0;
    int exit_status = 0;
    ScreenView screen;
    uint32_t timer_divisor = 65536;
};

class MachineObserver {
public:
    virtual ~MachineObserver() = default;
    // Retrace n begins; called before any program code that waited for it goes on.
    virtual void on_refresh(const RefreshView&) {}
    // IRQ 0 number n of the program's own handler is raised, before the handler runs.
    virtual void on_tick(int64_t /*n*/, VirtualTime) {}
    virtual void on_opl_write(VirtualTime, uint8_t /*reg*/, uint8_t /*value*/) {}
    // Mono samples of the OPL2 at opl_sample_rate_hz, in order, without gaps.
    virtual void on_audio(const int16_t* /*samples*/, size_t /*count*/) {}
    virtual void on_exit(const ExitView&) {}
};

// Every port access of the program, as it is made (tests follow exact port patterns).
// Apart from MachineObserver so that a run pays for the call only where one watches:
// trails writes 768 DAC bytes a refresh.
class PortObserver {
public:
    virtual ~PortObserver() = default;
    virtual void on_port_read(uint16_t port) = 0;
    virtual void on_port_write(uint16_t port, uint8_t value) = 0;
};

}  // namespace platform::pc
