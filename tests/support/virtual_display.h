#pragma once
// An X server of a test's own (Xvfb), for the window tests and DOSBox's window.

#include <chrono>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/process.h"

namespace test_support {

// An X server of the test's own, 1280 × 960 like the default window, on whatever display
// number is free (Xvfb picks it and tells it through a pipe).
class VirtualDisplay {
public:
    // Under load a new server can report its number and still take no clients, so a
    // display counts as up only once a client has talked to it; two more tries else.
    VirtualDisplay() {
        for (int attempt = 0; attempt < 3 && name_.empty(); ++attempt) {
            start();
            if (!name_.empty() && !answers_within(std::chrono::seconds(10))) stop();
        }
    }
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return !name_.empty(); }
    std::string env() const { return "DISPLAY=" + name_; }
    // Processor time the server has used so far.
    double cpu_seconds() const {
        std::istringstream stat(test_support::read_file("/proc/" + std::to_string(pid_) + "/stat"));
        std::string field;
        double ticks = 0;
        for (int i = 1; i <= 15 && stat >> field; ++i)
            if (i >= 14) ticks += std::stod(field);
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }

private:
    void start() {
        int fds[2];
        if (pipe(fds) != 0) return;
        Child server({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x960x24", "-nolisten", "tcp",
                      "-noreset"});
        server.stderr_path = "/dev/null";
        server.close_in_child = {fds[0]};
        pid_ = test_support::start(server);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }

    void stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
        name_.clear();
    }

    // Whether xdpyinfo gets an answer from the server before the limit.
    bool answers_within(std::chrono::seconds limit) const {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
            Child client({"xdpyinfo", "-display", name_});
            client.stdout_path = client.stderr_path = "/dev/null";
            if (test_support::wait_for(test_support::start(client)) == 0) return true;
        }
        return false;
    }

    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace test_support
