/*
 * Runs the image tool, reads screen pictures and follows an emulator's debug output in the file it
 * grows into. Waiting polls the tail of that file together with the emulator process; end_line and
 * file_contents then split the whole output at the last complete end line. A derived class starts
 * the process and sets pid_, and its destructor must end it before the base class removes the
 * folder.
 */
#include "tests/boot/booted_pc.h"

#include <png.h>
#include <zlib.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/process.h"
#include "tests/support/wait_until.h"

namespace boot_test {
namespace {

constexpr const char* kEndMark = "boot: ";

// Where the loader's last line starts in the debug output, once it is complete with its
// line end.
std::string::size_type end_line_start(const std::string& output) {
    // The last mark counts, since the program's own output before it may hold the same text; a
    // line still without its line end counts as absent.
    const auto at = output.rfind(kEndMark);
    if (at == std::string::npos || output.find('\n', at) == std::string::npos) return std::string::npos;
    return at;
}

// The last bytes of a file that grows, enough for the loader's last line.
std::string tail_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    // Opened at its end, the file gives its size as the position; this is -1 when it cannot be
    // opened, which counts as no output yet.
    const std::streamoff size = in.tellg();
    if (size <= 0) return "";
    in.seekg(std::max<std::streamoff>(0, size - 4096));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

void make_image(const std::string& program, const std::string& image, int memory_kb, Disk disk) {
    test_support::Child tool({SOURCE_DIR "/platform/boot/boot-image"});
    if (disk == Disk::hard_disk) tool.argv.emplace_back("--hard-disk");
    if (memory_kb != 0) tool.argv.insert(tool.argv.end(), {"--memory", std::to_string(memory_kb)});
    tool.argv.insert(tool.argv.end(), {program, image});
    const test_support::Finished done = test_support::run(tool);
    if (done.status != 0) throw std::runtime_error("platform/boot/boot-image failed: " + done.err);
}

DiskImage::DiskImage(const std::string& program, int memory_kb, Disk disk)
    : dir(test_support::make_temp_dir()), path(dir + "/disk.img") {
    make_image(program, path, memory_kb, disk);
}

DiskImage::~DiskImage() { std::filesystem::remove_all(dir); }

Screen read_screen_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("screen picture " + path + " unreadable: " + image.message);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        throw std::runtime_error("screen picture " + path + " unreadable: " + image.message);
    Screen screen;
    screen.width = static_cast<int>(image.width);
    screen.height = static_cast<int>(image.height);
    // Dropping the low two bits gives the 6-bit level back: 255 becomes 63, and 170 becomes 42.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        screen.pixels.push_back({static_cast<uint8_t>(rgb[i] >> 2), static_cast<uint8_t>(rgb[i + 1] >> 2),
                                 static_cast<uint8_t>(rgb[i + 2] >> 2)});
    return screen;
}

BootedPc::BootedPc() : dir_(test_support::make_temp_dir()) {}

// The emulator has ended by now: the derived class's destructor ends it.
BootedPc::~BootedPc() { std::filesystem::remove_all(dir_); }

bool BootedPc::wait_for_end(int timeout_seconds) {
    const auto said_end = [&] { return end_line_start(tail_of(debug_path())) != std::string::npos; };
    const auto ended = [&] {
        int status = 0;
        if (!test_support::has_ended(pid_, status)) return false;
        // Bochs' session kills pid_ only while it is positive, so the number of an ended process,
        // which the system may reuse, is forgotten here.
        pid_ = -1;
        return true;
    };
    // The file is read once more after the wait, because the last line may arrive between a look
    // at the file and the emulator's end.
    return test_support::wait_until([&] { return said_end() || ended(); }, std::chrono::seconds(timeout_seconds),
                                    std::chrono::milliseconds(50)) &&
           said_end();
}

std::string BootedPc::debug_output() const { return test_support::read_file(debug_path()); }

std::string BootedPc::end_line() const {
    const std::string output = debug_output();
    const auto at = end_line_start(output);
    if (at == std::string::npos) return "";
    std::string line = output.substr(at, output.find('\n', at) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string BootedPc::file_contents() const {
    const std::string output = debug_output();
    // Without an end line the position is npos, the largest size, so the minimum keeps the whole
    // output.
    return output.substr(0, std::min(end_line_start(output), output.size()));
}

uint32_t crc32_of(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::string report_field(const std::string& end_line, const std::string& key) {
    std::istringstream words(end_line);
    // The "=" is part of the match, so the key vector8 does not pick up vector8_at_start; a value
    // ends at white space.
    for (std::string word; words >> word;)
        if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return "";
}

}  // namespace boot_test
