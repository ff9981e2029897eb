// The boot loader that stands in for DOS (platform/boot/), in QEMU from a floppy and
// from a hard disk, with small programs of its own: each DOS call it serves, the PSP, the
// program's file on the debug port, the exit report's check of vector 8 and the timer
// (and in Bochs, the timer's measurement at each phase of its samples), and the image
// tool's limits.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/bochs/bochs_session.h"
#include "tests/qemu/qemu_session.h"
#include "tests/support/process.h"

namespace {

using boot_test::Disk;
using qemu_test::report_field;
using qemu_test::Session;

std::string program(const std::string& name) { return TEST_PROGRAM_DIR "/" + name + ".com"; }

// The floppy is read by cylinder, head and sector a track at a time, the hard disk with
// extended reads.
class BootLoaderTest : public ::testing::TestWithParam<Disk> {};

// Each call's AX, BX and carry as the test program writes them, with the top of memory
// at segment 4000h (256 KB): the program's block shrunk to 64 KB ends at 2000h, where the
// next block's MCB lies.
TEST_P(BootLoaderTest, ServesEachDosCallAsDosDoes) {
    qemu_test::DiskImage image(program("services"), 256, GetParam());
    Session pc(image.path, {.exact_time = true, .disk = GetParam()});
    ASSERT_TRUE(pc.wait_for_end(120)) << pc.debug_output();
    EXPECT_EQ(pc.file_contents(),
              "psp 20CD 4000 0D00\n"  // int 20h, the top of memory, an empty tail
              "print 0924 0000 0\n"   // AL = '$'
              "flush 0C00 0001 0\n"   // the key put in the buffer is gone
              "vector 1234 5678 0\n"
              "shrink 4A00 1000 0\n"
              "allocate 2001 0100 0\n"
              "too_large 0008 1EFE 1\n"     // the largest block left
              "grow_blocked 0008 1000 1\n"  // the block after it is taken
              "free 4900 0000 0\n"
              "grow 4A00 1800 0\n"  // over the freed block
              "too_large 0008 17FF 1\n"
              "grow_too_far 0008 3000 1\n"
              "allocate 2801 17FF 0\n"  // the last paragraph below the top
              "bad_handle 0006 0007 1\n"
              "create 0005 0000 0\n"
              "create 0004 0000 1\n"  // one file at a time
              "last BEEF 0000 0\n");  // all 127 sectors loaded
    const std::string end = pc.end_line();
    EXPECT_EQ(report_field(end, "exit"), "42");
    EXPECT_EQ(report_field(end, "file"), "SERVICES.TXT");
    EXPECT_EQ(report_field(end, "vector8").substr(0, 5), "1000:") << end;  // the program's own handler
    EXPECT_EQ(report_field(end, "divisor"), "17003");
    EXPECT_EQ(report_field(end, "divisor_at_start"), "65536");
    EXPECT_NE(pc.text_screen().find("services"), std::string::npos);
}

// A near return reaches int 20h at PSP:0; the BIOS's vector and divisor are left.
TEST_P(BootLoaderTest, ReturnEndsThroughThePspAndLeavesTheTimer) {
    qemu_test::DiskImage image(program("return"), 0, GetParam());
    Session pc(image.path, {.exact_time = true, .disk = GetParam()});
    ASSERT_TRUE(pc.wait_for_end(120)) << pc.debug_output();
    const std::string end = pc.end_line();
    EXPECT_EQ(report_field(end, "exit"), "0") << end;
    EXPECT_EQ(report_field(end, "vector8"), report_field(end, "vector8_at_start"));
    EXPECT_EQ(report_field(end, "divisor"), "65536");
    EXPECT_EQ(report_field(end, "divisor_at_start"), "65536");
    EXPECT_EQ(report_field(end, "file"), "");
    EXPECT_EQ(pc.file_contents(), "");
}

TEST_P(BootLoaderTest, StopsAtACallItDoesNotServe) {
    qemu_test::DiskImage image(program("unsupported"), 0, GetParam());
    Session pc(image.path, {.disk = GetParam()});
    ASSERT_TRUE(pc.wait_for_end(120)) << pc.debug_output();
    EXPECT_EQ(pc.end_line(), "boot: unsupported int 21h call AX=3000 at 1000:0103");
}

// Bochs shows channel 0's count as 0 for one clock before each reload in mode 3; the
// divisor measured after the exit is right whichever sample falls on that 0. The program
// ends 0 to 16 clocks after a reload, over one gap between the loader's samples in Bochs,
// so that a sample of one of the runs lies there (with the 0 read as 65536, the run 11
// clocks after measured 10938).
TEST(BochsTimerTest, MeasuresTheDivisorAtEachPhaseOfTheSamples) {
    if (!bochs_test::missing_part().empty()) GTEST_SKIP() << bochs_test::missing_part();
    const std::string dir = test_support::make_temp_dir();
    std::string bytes = test_support::read_file(program("timer_phase"));
    for (int clocks = 0; clocks <= 16; ++clocks) {
        bytes[bytes.size() - 2] = static_cast<char>(clocks);  // the last word: the clocks
        std::ofstream(dir + "/phase.com", std::ios::binary) << bytes;
        const qemu_test::DiskImage image(dir + "/phase.com");
        bochs_test::Session pc(image.path);
        ASSERT_TRUE(pc.wait_for_end(120)) << pc.debug_output();
        // Bochs' N + 1 for an odd N in mode 3, as for intro's divisor.
        EXPECT_EQ(report_field(pc.end_line(), "divisor"), "17004") << clocks << " clocks after a reload";
    }
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Disks, BootLoaderTest, ::testing::Values(Disk::floppy, Disk::hard_disk),
                         [](const auto& disk) { return disk.param == Disk::floppy ? "Floppy" : "HardDisk"; });

// A floppy image is a whole 1.44 MB disk; a hard disk's ends with the program's sector.
TEST(BootImageTest, FloppyIsAWholeDiskAndHardDiskEndsWithTheProgram) {
    const qemu_test::DiskImage floppy(program("return"), 0, Disk::floppy);
    EXPECT_EQ(std::filesystem::file_size(floppy.path), 2880u * 512);
    const qemu_test::DiskImage hard_disk(program("return"), 0, Disk::hard_disk);
    const std::string bytes = test_support::read_file(hard_disk.path);
    ASSERT_EQ(bytes.size() % 512, 0u);
    EXPECT_EQ(bytes.substr(bytes.size() - 512), '\xC3' + std::string(511, '\0'));  // ret, padded
}

TEST(BootImageTest, RefusesWhatTheLoaderCannotLoad) {
    const std::string dir = test_support::make_temp_dir();
    const std::string too_large = dir + "/large.com";
    std::ofstream(too_large, std::ios::binary) << std::string(127 * 512 + 1, '\x90');
    const std::string empty = dir + "/empty.com";
    std::ofstream(empty, std::ios::binary).flush();
    struct Case {
        std::string com;
        int memory_kb;
        std::string message;
    };
    for (const Case& c : {Case{too_large, 0, "65024 bytes"}, Case{empty, 0, "65024 bytes"},
                          Case{program("return"), 100, "128 to 640"}, Case{dir + "/none.com", 0, "not found"}}) {
        try {
            boot_test::make_image(c.com, dir + "/disk.img", c.memory_kb);
            ADD_FAILURE() << c.com << " made an image";
        } catch (const std::exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_FALSE(std::filesystem::exists(dir + "/disk.img"));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
