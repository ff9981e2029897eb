#pragma once
// A PC in QEMU booting a disk image made by scripts/qemu-image: its debug port output
// (the program's file and the boot loader's exit line), its screen through the monitor's
// screendump, and its memory through pmemsave.

#include <sys/types.h>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qemu_test {

// Makes IMAGE from PROGRAM with scripts/qemu-image; memory_kb 0 leaves all memory.
void make_image(const std::string& program, const std::string& image, int memory_kb = 0);

// A disk image of a program in a folder of its own, removed with it.
struct DiskImage {
    explicit DiskImage(const std::string& program, int memory_kb = 0);
    ~DiskImage();
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;

    std::string dir;
    std::string path;
};

// A screendump in 6-bit levels: QEMU widens a DAC level v to (v << 2) | ((v & 1) * 3),
// so v is the top six bits of each component.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::array<uint8_t, 3>> pixels;  // row-major

    const std::array<uint8_t, 3>& at(int x, int y) const { return pixels[y * width + x]; }
};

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
};

class Session {
public:
    Session(const std::string& image, SessionOptions options = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Waits for the boot loader's last line (the exit report, or why it stopped); false
    // when QEMU ended first or the wait timed out.
    bool wait_for_end(int timeout_seconds = 300);
    // Everything written to the debug port so far.
    std::string debug_output() const;
    // The loader's exit report ("boot: exit=…") or its failure line, without the line end.
    std::string end_line() const;
    // What the program wrote to its file: the debug output before the end line.
    std::string file_contents() const;

    Screen screendump();
    std::vector<uint8_t> read_memory(uint32_t address, uint32_t size);
    // The characters of the 80 × 25 text screen, row after row.
    std::string text_screen();
    std::string folder() const { return dir_; }

private:
    std::string monitor(const std::string& command);

    std::string dir_;
    pid_t pid_ = -1;
    int monitor_fd_ = -1;
    int dumps_ = 0;
};

// The value of KEY=VALUE in the loader's exit line ("" when absent).
std::string report_field(const std::string& end_line, const std::string& key);

}  // namespace qemu_test
