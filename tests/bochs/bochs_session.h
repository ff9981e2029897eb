#pragma once
// A PC in Bochs booting a floppy image made by platform/boot/boot-image: Bochs' own
// BIOS and the LGPL VGA BIOS, on an X server of the session's own (Debian's Bochs has no
// display-less mode), on an exactly repeatable clock. Port 0xE9 goes to Bochs' standard
// output; the screen is read from its window.

#include <string>

#include "tests/boot/booted_pc.h"
#include "tests/support/virtual_display.h"

namespace bochs_test {

// Why Bochs cannot run here (a program or a BIOS file missing), or "" when it can.
std::string missing_part();

class Session : public boot_test::BootedPc {
public:
    explicit Session(const std::string& floppy_image);
    ~Session() override;

    // What the guest wrote to port 0xE9: Bochs' standard output after its debugger's
    // first lines.
    std::string debug_output() const override;
    // The VGA picture in Bochs' window, without the window's tool bar and status bar.
    boot_test::Screen screen() override;
    int picture_columns() const override;

private:
    test_support::VirtualDisplay display_;
    int shots_ = 0;
};

}  // namespace bochs_test
