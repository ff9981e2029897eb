#pragma once
// A PC in QEMU booting a disk image made by platform/boot/boot-image, from a floppy
// or a hard disk: its debug port output, its screen through the monitor's screendump,
// and its memory through pmemsave.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/boot/booted_pc.h"

namespace qemu_test {

using boot_test::DiskImage;
using boot_test::report_field;
using boot_test::Screen;

struct SessionOptions {
    // -icount: every run the same to the instruction, whatever the load on the host, at
    // 8 ns an instruction (a probe build's CRCs of every refresh need about 12 ms of the
    // 14.3 ms between two at that speed). Otherwise the guest's clock is the host's and
    // runs on while the host holds QEMU up, so that the timer's divisor may not be
    // measurable.
    bool exact_time = false;
    // The VGA's retrace bit at 70 Hz as on a PC; otherwise QEMU flips it on every read, so
    // that every retrace wait ends at once and a run takes seconds, not minutes.
    bool timed_retrace = true;
    boot_test::Disk disk = boot_test::Disk::floppy;
};

class Session : public boot_test::BootedPc {
public:
    Session(const std::string& image, SessionOptions options = {});
    ~Session() override;

    // The screendump.
    Screen screen() override;
    std::vector<uint8_t> read_memory(uint32_t address, uint32_t size);
    // The characters of the 80 × 25 text screen, row after row.
    std::string text_screen();
    // Whether the processor is halted, as the loader leaves it after a report.
    bool halted();

private:
    std::string monitor(const std::string& command);

    int monitor_fd_ = -1;
    int dumps_ = 0;
};

}  // namespace qemu_test
