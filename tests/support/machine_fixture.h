#pragma once
// A fresh emulated PC made current for one test, with its text console silenced.

#include <gtest/gtest.h>

#include "platform/machine/machine.h"

namespace test_support {

class MachineTest : public ::testing::Test {
protected:
    platform::pc::Machine machine{platform::pc::MachineConfig{0x90000, nullptr}};
    platform::pc::MachineScope scope{machine};
};

// Records every refresh, tick and OPL2 write that the machine reports.
struct EventRecorder : platform::pc::MachineObserver {
    struct Opl {
        platform::pc::VirtualTime t;
        uint8_t reg, value;
    };
    std::vector<platform::pc::VirtualTime> refreshes;
    std::vector<platform::pc::VirtualTime> ticks;
    std::vector<Opl> opl_writes;
    void on_refresh(const platform::pc::RefreshView& view) override { refreshes.push_back(view.t); }
    void on_tick(int64_t, platform::pc::VirtualTime t) override { ticks.push_back(t); }
    void on_opl_write(platform::pc::VirtualTime t, uint8_t reg, uint8_t value) override {
        opl_writes.push_back({t, reg, value});
    }
};

}  // namespace test_support
