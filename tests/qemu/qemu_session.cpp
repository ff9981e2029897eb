#include "tests/qemu/qemu_session.h"

#include <png.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/process.h"
#include "tests/support/wait_until.h"

namespace qemu_test {
namespace {

constexpr const char* kEndMark = "boot: ";

// The last bytes of a file that grows, enough for the loader's last line.
std::string tail_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (size <= 0) return "";
    in.seekg(std::max<std::streamoff>(0, size - 4096));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The debug output's last line that the loader wrote, complete with its line end.
std::string::size_type end_line_start(const std::string& output) {
    const auto at = output.rfind(kEndMark);
    if (at == std::string::npos || output.find('\n', at) == std::string::npos) return std::string::npos;
    return at;
}

}  // namespace

void make_image(const std::string& program, const std::string& image, int memory_kb) {
    test_support::Child tool({SOURCE_DIR "/scripts/qemu-image"});
    if (memory_kb != 0) tool.argv.insert(tool.argv.end(), {"--memory", std::to_string(memory_kb)});
    tool.argv.insert(tool.argv.end(), {program, image});
    const test_support::Finished done = test_support::run(tool);
    if (done.status != 0) throw std::runtime_error("scripts/qemu-image failed: " + done.err);
}

DiskImage::DiskImage(const std::string& program, int memory_kb)
    : dir(test_support::make_temp_dir()), path(dir + "/disk.img") {
    make_image(program, path, memory_kb);
}

DiskImage::~DiskImage() { std::filesystem::remove_all(dir); }

Session::Session(const std::string& image, SessionOptions options) : dir_(test_support::make_temp_dir()) {
    std::vector<std::string> arguments{"qemu-system-i386",
                                       "-accel",
                                       "tcg",
                                       "-display",
                                       "none",
                                       "-no-reboot",
                                       "-nodefaults",
                                       "-vga",
                                       options.timed_retrace ? "std,retrace=precise" : "std",
                                       "-drive",
                                       "file=" + image + ",format=raw,if=ide,snapshot=on",
                                       "-debugcon",
                                       "file:" + dir_ + "/debug.out",
                                       "-monitor",
                                       "unix:" + dir_ + "/monitor.sock,server,nowait"};
    if (options.exact_time) arguments.insert(arguments.end(), {"-icount", "shift=3,sleep=off", "-rtc", "clock=vm"});
    test_support::Child qemu(arguments);
    qemu.stdout_path = dir_ + "/qemu.out";
    qemu.stderr_to_stdout = true;
    pid_ = test_support::start(qemu);
    if (pid_ < 0) throw std::runtime_error("qemu-system-i386 could not be started: run scripts/install-deps");
}

Session::~Session() {
    if (pid_ > 0) {
        try {
            monitor("quit");
        } catch (const std::exception&) {
            kill(pid_, SIGKILL);
            test_support::wait_for(pid_);
        }
    }
    if (monitor_fd_ >= 0) close(monitor_fd_);
    std::filesystem::remove_all(dir_);
}

bool Session::wait_for_end(int timeout_seconds) {
    const std::string path = dir_ + "/debug.out";
    const auto said_end = [&] { return end_line_start(tail_of(path)) != std::string::npos; };
    const auto ended = [&] {
        int status = 0;
        if (!test_support::has_ended(pid_, status)) return false;
        pid_ = -1;
        return true;
    };
    return test_support::wait_until([&] { return said_end() || ended(); }, std::chrono::seconds(timeout_seconds)) &&
           said_end();
}

std::string Session::debug_output() const { return test_support::read_file(dir_ + "/debug.out"); }

std::string Session::end_line() const {
    const std::string output = debug_output();
    const auto at = end_line_start(output);
    if (at == std::string::npos) return "";
    std::string line = output.substr(at, output.find('\n', at) - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string Session::file_contents() const {
    const std::string output = debug_output();
    return output.substr(0, std::min(end_line_start(output), output.size()));
}

// Sends one human monitor command and returns what the monitor answered before its
// next prompt.
std::string Session::monitor(const std::string& command) {
    if (pid_ <= 0) throw std::runtime_error("QEMU has ended: " + test_support::read_file(dir_ + "/qemu.out"));
    const std::string prompt = "(qemu) ";
    auto read_to_prompt = [&] {
        std::string answer;
        char buffer[4096];
        while (answer.find(prompt) == std::string::npos) {
            const ssize_t n = read(monitor_fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
        return answer;
    };
    if (monitor_fd_ < 0) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s/monitor.sock", dir_.c_str());
        const auto connected = [&] {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                monitor_fd_ = fd;
                return true;
            }
            close(fd);
            return false;
        };
        if (!test_support::wait_until(connected, std::chrono::seconds(120), std::chrono::milliseconds(50)))
            throw std::runtime_error("QEMU's monitor socket did not open: " +
                                     test_support::read_file(dir_ + "/qemu.out"));
        read_to_prompt();
    }
    const std::string line = command + "\n";
    if (send(monitor_fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("QEMU's monitor did not take: " + command);
    if (command == "quit") {
        test_support::wait_for(pid_);
        pid_ = -1;
        return "";
    }
    return read_to_prompt();
}

Screen Session::screendump() {
    const std::string path = dir_ + "/screen" + std::to_string(dumps_++) + ".png";
    monitor("screendump " + path + " -f png");
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("screendump " + path + " unreadable: " + image.message);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        throw std::runtime_error("screendump " + path + " unreadable: " + image.message);
    Screen screen;
    screen.width = static_cast<int>(image.width);
    screen.height = static_cast<int>(image.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        screen.pixels.push_back({static_cast<uint8_t>(rgb[i] >> 2), static_cast<uint8_t>(rgb[i + 1] >> 2),
                                 static_cast<uint8_t>(rgb[i + 2] >> 2)});
    std::filesystem::remove(path);
    return screen;
}

std::vector<uint8_t> Session::read_memory(uint32_t address, uint32_t size) {
    const std::string path = dir_ + "/memory.bin";
    // Quoted: the monitor would read an unquoted path as part of the size's expression.
    monitor("pmemsave " + std::to_string(address) + " " + std::to_string(size) + " \"" + path + "\"");
    const std::string bytes = test_support::read_file(path);
    std::filesystem::remove(path);
    return {bytes.begin(), bytes.end()};
}

std::string Session::text_screen() {
    const auto cells = read_memory(0xB8000, 80 * 25 * 2);
    std::string text;
    for (size_t i = 0; i < cells.size(); i += 2) text += static_cast<char>(cells[i]);
    return text;
}

std::string report_field(const std::string& end_line, const std::string& key) {
    std::istringstream words(end_line);
    for (std::string word; words >> word;)
        if (word.rfind(key + "=", 0) == 0) return word.substr(key.size() + 1);
    return "";
}

}  // namespace qemu_test
