#pragma once
// An X server of a test's own (Xvfb), for the window tests and DOSBox's window.

#include <sys/types.h>

#include <string>

// Xlib's own name for its Display, declared here so that Xlib's macros stay out of the tests.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier)

namespace test_support {

// An X server of the test's own, 1280 × 960 like the default window, on whatever display
// number is free (Xvfb picks it and tells it through a pipe). It runs with -noreset: by
// default Xvfb resets itself whenever its last client leaves, and a program connecting
// just then is refused. The test also keeps a connection of its own open from the
// moment the server first answers, so that no client is ever the last.
class VirtualDisplay {
public:
    // Under load a new server can report its number and still take no clients for a
    // while, so a display counts as up only once the test's connection is made; two
    // more servers are tried else.
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return connection_ != nullptr; }
    std::string env() const { return "DISPLAY=" + name_; }
    std::string name() const { return name_; }
    // Processor time the server has used so far.
    double cpu_seconds() const;
    // The server dies (SIGKILL) under its clients, as in a crash; the test's own
    // connection is closed first.
    void kill_server();

private:
    void start();
    void stop();
    void end_server(int signal);
    bool connect_within_seconds(int limit);

    pid_t pid_ = -1;
    std::string name_;
    _XDisplay* connection_ = nullptr;  // NOLINT(bugprone-reserved-identifier)
};

}  // namespace test_support
