/*
 * Runs a guest PC as a QEMU child process and drives it through QEMU's human monitor on a Unix
 * socket. The constructor only starts the process; the socket is connected by the first monitor
 * command and then kept open. Screen, memory and processor state are all fetched by such commands,
 * with dumps passing through temporary files in the session's directory. Commands must run one at
 * a time, since each reads the shared socket up to the next prompt.
 */
#include "tests/qemu/qemu_session.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/process.h"

namespace qemu_test {

Session::Session(const std::string& image, SessionOptions options) {
    const std::string drive = options.disk == boot_test::Disk::floppy ? "if=floppy" : "if=ide";
    // With snapshot=on the guest's disk writes go to a temporary overlay, so the image file itself
    // stays unchanged.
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
                                       "file=" + image + ",format=raw,snapshot=on," + drive,
                                       "-debugcon",
                                       "file:" + debug_path(),
                                       "-monitor",
                                       "unix:" + dir_ + "/monitor.sock,server,nowait"};
    // shift=3 makes an instruction last 2^3 = 8 ns of guest time; sleep=off skips idle waits, and
    // clock=vm ties the real-time clock to the same count.
    if (options.exact_time) arguments.insert(arguments.end(), {"-icount", "shift=3,sleep=off", "-rtc", "clock=vm"});
    test_support::Child qemu(arguments);
    qemu.stdout_path = dir_ + "/qemu.out";
    qemu.stderr_to_stdout = true;
    pid_ = test_support::start(qemu);
    if (pid_ < 0) throw std::runtime_error("qemu-system-i386 could not be started: run scripts/install-deps");
}

// A successful quit also reaps the child. If the monitor fails, the child is killed and reaped
// here, as no exception may leave a destructor.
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
}

// Sends one human monitor command and returns what the monitor answered before its
// next prompt.
std::string Session::monitor(const std::string& command) {
    if (pid_ <= 0) throw std::runtime_error("QEMU has ended: " + test_support::read_file(dir_ + "/qemu.out"));
    const std::string prompt = "(qemu) ";
    auto read_to_prompt = [&] {
        std::string answer;
        char buffer[4096];
        // The search covers all the text so far, so a prompt split between two reads is still
        // found; a closed socket ends the loop too.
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
        // QEMU creates the socket some time after its start, so connecting is retried for about
        // 200 × 50 ms = 10 s.
        for (int attempt = 0; attempt < 200 && monitor_fd_ < 0; ++attempt) {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
                monitor_fd_ = fd;
            } else {
                close(fd);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (monitor_fd_ < 0)
            throw std::runtime_error("QEMU's monitor socket did not open: " +
                                     test_support::read_file(dir_ + "/qemu.out"));
        // Takes the greeting and first prompt off the socket; left there, they would pass for the
        // first command's answer.
        read_to_prompt();
    }
    const std::string line = command + "\n";
    // MSG_NOSIGNAL turns a write to an ended QEMU into an error return instead of a SIGPIPE that
    // would end the test process.
    if (send(monitor_fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("QEMU's monitor did not take: " + command);
    // No prompt follows quit; clearing pid_ after the wait keeps the destructor from signalling a
    // reaped process.
    if (command == "quit") {
        test_support::wait_for(pid_);
        pid_ = -1;
        return "";
    }
    return read_to_prompt();
}

Screen Session::screen() {
    const std::string path = dir_ + "/screen" + std::to_string(dumps_++) + ".png";
    monitor("screendump " + path + " -f png");
    Screen screen = boot_test::read_screen_png(path);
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
    // Each cell is a character byte, then its attribute, so the 4000 bytes give 2000 characters
    // without line breaks: row 1 starts at index 80.
    for (size_t i = 0; i < cells.size(); i += 2) text += static_cast<char>(cells[i]);
    return text;
}

bool Session::halted() { return monitor("info registers").find("HLT=1") != std::string::npos; }

}  // namespace qemu_test
