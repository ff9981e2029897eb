#include "platform/host/stop_signals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <string>

#include "platform/capture/stop_wait.h"

namespace platform::pc::host {
namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
// After a stop, the main thread's blocking calls are interrupted this often, so that
// the waits of a stopped run (stop_wait.h) see their time run out.
constexpr long interrupt_every_nanoseconds = 50'000'000;

// Reached from the handler, so only lock-free atomics and a message made up front.
std::atomic<Machine*> stopped_machine{nullptr};
std::atomic<int> signals_received{0};
std::atomic<bool> interrupter_armed{false};
timer_t interrupter{};
std::string finishing_message;

extern "C" void stop_on_signal(int) {
    const int saved_errno = errno;
    const int count = signals_received.fetch_add(1) + 1;
    if (Machine* machine = stopped_machine) machine->request_stop();
    capture::note_stop();
    if (count == 1 && interrupter_armed) {
        const itimerspec every{{0, interrupt_every_nanoseconds}, {0, interrupt_every_nanoseconds}};
        timer_settime(interrupter, 0, &every, nullptr);
    }
    // Said once, at the second signal: the user who presses Ctrl+C again is told why the
    // program has not gone yet.
    if (count == 2) {
        const ssize_t ignored = write(STDERR_FILENO, finishing_message.data(), finishing_message.size());
        (void)ignored;
    }
    errno = saved_errno;
}

// Its only work is to be delivered: the call it interrupts comes back with EINTR.
extern "C" void interrupt_blocking_call(int) {}

void set_handler(int signal, void (*handler)(int), const sigset_t& mask) {
    struct sigaction handling {};
    handling.sa_handler = handler;
    handling.sa_mask = mask;
    // No SA_RESTART: a write to a pipe that is not read, or the open of a named pipe
    // with no reader, must come back when a stop arrives, so that the stop can end it.
    handling.sa_flags = 0;
    sigaction(signal, &handling, nullptr);
}

void ignore(int signal) {
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    sigaction(signal, &ignoring, nullptr);
}

bool left_ignored(int signal) {
    struct sigaction inherited {};
    return sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN;
}

// A timer that sends SIGALRM to this thread, the one that runs the machine and writes
// the captures (a signal to the process may be taken by any thread, such as the sound
// library's).
bool create_interrupter() {
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = gettid();  // sigev_notify_thread_id, which glibc does not name
    return timer_create(CLOCK_MONOTONIC, &event, &interrupter) == 0;
}

}  // namespace

StopSignals::StopSignals(Machine& machine, const char* program_name) {
    finishing_message = std::string(program_name) + ": stopping as soon as every capture is complete\n";
    signals_received = 0;
    stopped_machine = &machine;
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal : stop_signals) sigaddset(&mask, signal);
    sigaddset(&mask, SIGALRM);
    set_handler(SIGALRM, interrupt_blocking_call, mask);
    interrupter_armed = create_interrupter();
    // A signal the parent left ignored stays ignored: that is what nohup and
    // `trap '' HUP` ask of the programs they start.
    for (int signal : stop_signals)
        if (!left_ignored(signal)) set_handler(signal, stop_on_signal, mask);
    // A pipe with no reader and a file past the size limit (ulimit -f) give write
    // errors that the host reports, not the end of the process.
    ignore(SIGPIPE);
    ignore(SIGXFSZ);
}

// The handlers stay, so that a signal while the process exits is still only counted; the
// interruptions end with the waits they were for.
StopSignals::~StopSignals() {
    stopped_machine = nullptr;
    if (interrupter_armed.exchange(false)) timer_delete(interrupter);
}

bool StopSignals::received() const { return signals_received > 0; }

}  // namespace platform::pc::host
