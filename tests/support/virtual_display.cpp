/*
 * Starts an Xvfb server, learns its display number through a pipe, and holds a client connection
 * to it until the server is ended. Both ways of ending it close that connection first and then
 * signal and reap the process.
 */
#include "tests/support/virtual_display.h"

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/wait_until.h"

namespace test_support {

VirtualDisplay::VirtualDisplay() {
    for (int attempt = 0; attempt < 3 && !connection_; ++attempt) {
        start();
        // Ends the unresponsive server and clears its name before the next attempt.
        if (!name_.empty() && !connect_within_seconds(60)) stop();
    }
}

VirtualDisplay::~VirtualDisplay() { stop(); }

double VirtualDisplay::cpu_seconds() const {
    std::istringstream stat(read_file("/proc/" + std::to_string(pid_) + "/stat"));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 are user and system time in clock ticks: 150 and 50 at 100 ticks a second
    // make 2 seconds.
    for (int i = 1; i <= 15 && stat >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void VirtualDisplay::start() {
    int fds[2];
    if (pipe(fds) != 0) return;
    Child server(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x960x24", "-nolisten", "tcp", "-noreset"});
    server.stderr_path = "/dev/null";
    server.close_in_child = {fds[0]};
    pid_ = test_support::start(server);
    // With the test's copy of the write end closed, the read below meets end of file if the server
    // dies without reporting a number.
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

void VirtualDisplay::kill_server() { end_server(SIGKILL); }

void VirtualDisplay::stop() {
    end_server(SIGTERM);
    name_.clear();
}

void VirtualDisplay::end_server(int signal) {
    // Closed while the server still lives, since Xlib by default exits the whole program when a
    // connection breaks.
    if (connection_) XCloseDisplay(connection_);
    connection_ = nullptr;
    if (pid_ > 0) {
        kill(pid_, signal);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

// Whether the test's own connection to the server is made before the limit.
bool VirtualDisplay::connect_within_seconds(int limit) {
    return wait_until([&] { return (connection_ = XOpenDisplay(name_.c_str())) != nullptr; },
                      std::chrono::seconds(limit), std::chrono::milliseconds(100));
}

}  // namespace test_support
