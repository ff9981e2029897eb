#pragma once
// A fresh machine with a recorder of every port access and OPL2 register write, and
// the sequencer and intro's flags back at their load-time values.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "intro/intro.h"
#include "intro/sound/music.h"
#include "tests/support/machine_fixture.h"

namespace sound_test {

struct PortAccess {
    bool is_write;
    uint16_t port;
    uint8_t value;  // 0 for a read
    bool operator==(const PortAccess&) const = default;
};

struct OplWrite {
    uint8_t reg;
    uint8_t value;
    bool operator==(const OplWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const OplWrite& w) {
    return out << std::hex << "0x" << int{w.reg} << " <- 0x" << int{w.value} << std::dec;
}

struct SoundRecorder : platform::pc::MachineObserver, platform::pc::PortObserver {
    std::vector<PortAccess> ports;
    std::vector<OplWrite> opl;
    void on_port_read(uint16_t port) override { ports.push_back({false, port, 0}); }
    void on_port_write(uint16_t port, uint8_t value) override { ports.push_back({true, port, value}); }
    void on_opl_write(platform::pc::VirtualTime, uint8_t reg, uint8_t value) override { opl.push_back({reg, value}); }
    void clear() {
        ports.clear();
        opl.clear();
    }
};

class SoundTest : public test_support::MachineTest {
protected:
    void SetUp() override {
        intro::music_state = {};
        intro::intro_state = {};
        machine.add_observer(&recorder);
        machine.add_port_observer(&recorder);
    }
    SoundRecorder recorder;
};

}  // namespace sound_test
