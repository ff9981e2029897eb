#pragma once
// A PC booting a DOS program through the project's boot loader (platform/boot/),
// whatever emulates it: the disk images the image tool makes, the debug port output
// (the program's file and the loader's exit line) and the screen as the PC shows it.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace boot_test {

enum class Disk { floppy, hard_disk };

inline void PrintTo(Disk disk, std::ostream* out) { *out << (disk == Disk::floppy ? "floppy" : "hard disk"); }

// Makes IMAGE from PROGRAM with platform/boot/boot-image; memory_kb 0 leaves all
// memory.
void make_image(const std::string& program, const std::string& image, int memory_kb = 0, Disk disk = Disk::floppy);

// A disk image of a program in a folder of its own, removed with it.
struct DiskImage {
    explicit DiskImage(const std::string& program, int memory_kb = 0, Disk disk = Disk::floppy);
    ~DiskImage();
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;

    std::string dir;
    std::string path;
};

// The screen in 6-bit levels: QEMU and Bochs both widen a DAC level v to 8 bits with v
// in the top six, so those are what is compared. A 320 × 200 picture is shown doubled,
// 640 × 400; a PC that shows less of it gives a narrower screen, whose column x still
// shows the picture's column x / 2.
struct Screen {
    int width = 0;
    int height = 0;
    std::vector<std::array<uint8_t, 3>> pixels;  // row-major

    const std::array<uint8_t, 3>& at(int x, int y) const { return pixels[y * width + x]; }
};

// A PNG file in 6-bit levels; throws when it cannot be read.
Screen read_screen_png(const std::string& path);

// One emulator's run of a disk image: a process of its own whose debug port output is
// written to a file as it comes.
class BootedPc {
public:
    virtual ~BootedPc();
    BootedPc(const BootedPc&) = delete;
    BootedPc& operator=(const BootedPc&) = delete;

    // Waits for the boot loader's last line (the exit report, or why it stopped); false
    // when the emulator ended first or the wait timed out.
    bool wait_for_end(int timeout_seconds = 300);
    // Everything the guest wrote to the debug port so far.
    virtual std::string debug_output() const;
    // The loader's exit report ("boot: exit=…") or its failure line, without the line end.
    std::string end_line() const;
    // What the program wrote to its file: the debug output before the end line.
    std::string file_contents() const;
    // The picture on the PC's screen now.
    virtual Screen screen() = 0;
    // How many of a 320 × 200 picture's columns the screen shows.
    virtual int picture_columns() const { return 320; }

protected:
    BootedPc();
    std::string debug_path() const { return dir_ + "/debug.out"; }

    std::string dir_;
    pid_t pid_ = -1;
};

// zlib's CRC-32 of the bytes: the one the image tool records.
uint32_t crc32_of(const std::string& bytes);

// The value of KEY=VALUE in the loader's exit line ("" when absent).
std::string report_field(const std::string& end_line, const std::string& key);

}  // namespace boot_test
