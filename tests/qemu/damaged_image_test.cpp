// Damaged boot images on QEMU: copies of a good image of the 127-sector test program
// with bytes flipped, cut short or with records that do not fit, each reported on the
// debug port and the screen as what it is, with the machine halted and the program not
// run. A flipped byte in the boot sector's parameter block is left alone: some BIOSes
// write their own geometry there.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "tests/qemu/qemu_session.h"
#include "tests/support/process.h"
#include "tests/support/wait_until.h"

namespace {

using boot_test::crc32_of;
using boot_test::Disk;

const std::string kProgram = TEST_PROGRAM_DIR "/services.com";

std::string little_endian(uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
    return out;
}

uint32_t read_le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// A good image and the places in it that the cases damage, found by what the image tool
// writes there.
struct Image {
    std::string bytes;
    std::string program;
    size_t program_at = 0;     // the program's first byte, after the loader's sectors
    size_t records_at = 0;     // the program's length, the memory limit, the program's CRC-32
    size_t loader_crc_at = 0;  // the loader's CRC-32, of what follows it up to the program

    explicit Image(Disk disk) : program(test_support::read_file(kProgram)) {
        const boot_test::DiskImage good(kProgram, 0, disk);
        bytes = test_support::read_file(good.path);
        program_at = bytes.find(program);
        records_at = bytes.find(little_endian(static_cast<uint32_t>(program.size()), 2) + little_endian(0, 2) +
                                little_endian(crc32_of(program), 4));
        while (loader_crc_at + 4 < program_at && read_le32(bytes, loader_crc_at) != crc32_of(covered_by(loader_crc_at)))
            ++loader_crc_at;
    }

    // What the loader's CRC-32 covers when it lies at `at`: the bytes after it up to the
    // program.
    std::string covered_by(size_t at) const { return bytes.substr(at + 4, program_at - at - 4); }

    void flip(size_t at, uint8_t bits = 0xFF) { bytes[at] = static_cast<char>(bytes[at] ^ bits); }
    // The length record, with the loader's CRC-32 made to fit it as a faulty image tool
    // would leave it, or left as it was.
    void record_length(uint16_t length, bool loader_crc_fits) {
        bytes.replace(records_at, 2, little_endian(length, 2));
        if (loader_crc_fits) bytes.replace(loader_crc_at, 4, little_endian(crc32_of(covered_by(loader_crc_at)), 4));
    }
};

enum class Report { runs, loader_damaged, program_damaged, length_damaged, read_failed };

// The end line a report gives, as a regular expression.
std::string expected_line(Report report, const Image& image) {
    char program_crc[9];
    std::snprintf(program_crc, sizeof program_crc, "%08X", crc32_of(image.program));
    switch (report) {
        case Report::runs: return "boot: exit=42 .*";
        case Report::loader_damaged:
            return R"(boot: the loader is damaged \(its CRC-32 is [0-9A-F]{8}, not [0-9A-F]{8}\))";
        case Report::program_damaged:
            return R"(boot: the program is damaged \(its CRC-32 is [0-9A-F]{8}, not )" + std::string(program_crc) +
                   R"(\))";
        case Report::length_damaged: return R"(boot: the program is damaged \(its length is not 1 to 65024 bytes\))";
        case Report::read_failed: return R"(boot: disk read failed \(status [0-9A-F]{2}h at sector [0-9A-F]{4}h\))";
    }
    return "";
}

struct Case {
    const char* name;
    Disk disk;
    std::function<void(Image&)> damage;
    Report report;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// QEMU's floppy reads past the end of a short image succeed and leave memory as it was,
// so a cut floppy shows as damage; its hard disk fails the read.
const Case kCases[] = {
    {"ParameterBlock", Disk::floppy, [](Image& i) { i.flip(0x2B); }, Report::runs},  // the volume label
    {"LengthRecord", Disk::floppy, [](Image& i) { i.record_length(1024, false); }, Report::loader_damaged},
    {"MemoryRecord", Disk::floppy, [](Image& i) { i.flip(i.records_at + 3, 0x01); }, Report::loader_damaged},
    {"LoaderCrcRecord", Disk::floppy, [](Image& i) { i.flip(i.loader_crc_at, 0x80); }, Report::loader_damaged},
    {"LoaderFirstByte", Disk::floppy, [](Image& i) { i.flip(512); }, Report::loader_damaged},
    {"LoaderBit", Disk::floppy, [](Image& i) { i.flip((512 + i.program_at) / 2, 0x10); }, Report::loader_damaged},
    {"LoaderLastByte", Disk::floppy, [](Image& i) { i.flip(i.program_at - 1); }, Report::loader_damaged},
    {"ProgramFirstByte", Disk::floppy, [](Image& i) { i.flip(i.program_at); }, Report::program_damaged},
    {"ProgramBit", Disk::floppy, [](Image& i) { i.flip(i.program_at + 30000, 0x04); }, Report::program_damaged},
    {"ProgramLastByte", Disk::floppy, [](Image& i) { i.flip(i.program_at + i.program.size() - 1); },
     Report::program_damaged},
    {"ProgramZeroed", Disk::floppy,
     [](Image& i) { i.bytes.replace(i.program_at, i.program.size(), i.program.size(), '\0'); },
     Report::program_damaged},
    {"ShorterLengthThatTheLoaderCrcFits", Disk::floppy, [](Image& i) { i.record_length(1024, true); },
     Report::program_damaged},
    {"LengthZeroThatTheLoaderCrcFits", Disk::floppy, [](Image& i) { i.record_length(0, true); },
     Report::length_damaged},
    {"CutTo512", Disk::floppy, [](Image& i) { i.bytes.resize(512); }, Report::loader_damaged},
    {"CutTo1024", Disk::floppy, [](Image& i) { i.bytes.resize(1024); }, Report::loader_damaged},
    {"CutAfterTheLoader", Disk::floppy, [](Image& i) { i.bytes.resize(i.program_at); }, Report::program_damaged},
    {"CutMidProgram", Disk::floppy, [](Image& i) { i.bytes.resize(i.program_at + 30000); }, Report::program_damaged},
    {"HardDiskProgramLastByte", Disk::hard_disk, [](Image& i) { i.flip(i.program_at + i.program.size() - 1); },
     Report::program_damaged},
    {"HardDiskCutTo512", Disk::hard_disk, [](Image& i) { i.bytes.resize(512); }, Report::read_failed},
    {"HardDiskCutAfterTheLoader", Disk::hard_disk, [](Image& i) { i.bytes.resize(i.program_at); }, Report::read_failed},
    {"HardDiskCutMidProgram", Disk::hard_disk, [](Image& i) { i.bytes.resize(i.program_at + 30000); },
     Report::read_failed},
    // QEMU reads a last sector that the image holds a part of, the rest as zeros.
    {"HardDiskOneByteShort", Disk::hard_disk, [](Image& i) { i.bytes.pop_back(); }, Report::program_damaged},
};

class DamagedImageTest : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedImageTest, IsReportedAndNotRun) {
    Image image(GetParam().disk);
    ASSERT_NE(image.program_at, std::string::npos);
    ASSERT_NE(image.records_at, std::string::npos);
    ASSERT_LT(image.loader_crc_at + 4, image.program_at) << "the loader's CRC-32 was not found";
    GetParam().damage(image);
    const test_support::Folder folder;
    std::ofstream(folder / "disk.img", std::ios::binary) << image.bytes;

    qemu_test::Session pc(folder / "disk.img", {.disk = GetParam().disk});
    ASSERT_TRUE(pc.wait_for_end(60)) << pc.debug_output();
    const std::string line = pc.end_line();
    EXPECT_TRUE(std::regex_match(line, std::regex(expected_line(GetParam().report, image)))) << line;
    if (GetParam().report == Report::runs) return;
    EXPECT_EQ(pc.debug_output(), line + "\r\n");
    EXPECT_NE(pc.text_screen().find(line), std::string::npos) << pc.text_screen();
    EXPECT_TRUE(test_support::wait_until([&] { return pc.halted(); }, std::chrono::seconds(10)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedImageTest, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
