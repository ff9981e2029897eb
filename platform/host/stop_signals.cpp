#include "platform/host/stop_signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

namespace platform::host {
namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Reached from the handler, so only lock-free atomics and a message made up front.
std::atomic<Machine*> stopped_machine{nullptr};
std::atomic<int> signals_received{0};
std::string finishing_message;

extern "C" void stop_on_signal(int) {
    const int count = signals_received.fetch_add(1) + 1;
    if (Machine* machine = stopped_machine) machine->request_stop();
    // Said once, at the second signal: the user who presses Ctrl+C again is told why the
    // program has not gone yet.
    if (count == 2) {
        const ssize_t ignored = write(STDERR_FILENO, finishing_message.data(), finishing_message.size());
        (void)ignored;
    }
}

}  // namespace

StopSignals::StopSignals(Machine& machine, const char* program_name) {
    finishing_message = std::string(program_name) + ": stopping as soon as every capture is complete\n";
    signals_received = 0;
    stopped_machine = &machine;
    struct sigaction handling {};
    handling.sa_handler = stop_on_signal;
    sigemptyset(&handling.sa_mask);
    for (int signal : stop_signals) sigaddset(&handling.sa_mask, signal);
    // Interrupted waits for the disk or a child go on by themselves; a poll() comes back
    // and its caller looks again.
    handling.sa_flags = SA_RESTART;
    for (int signal : stop_signals) sigaction(signal, &handling, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

StopSignals::~StopSignals() { stopped_machine = nullptr; }

bool StopSignals::received() const { return signals_received > 0; }

}  // namespace platform::host
