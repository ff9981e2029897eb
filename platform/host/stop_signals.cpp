#include "platform/host/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "platform/capture/leftovers.h"
#include "platform/capture/stop_wait.h"

namespace platform::pc::host {
namespace {

// After a stop, the main thread's blocking calls are interrupted this often, so that
// the waits of a stopped run (stop_wait.h) see their time run out.
constexpr long interrupt_every_nanoseconds = 50'000'000;

// Reached from the handlers, so only lock-free atomics and what is made up front.
std::atomic<Machine*> stopped_machine{nullptr};
std::atomic<int> signals_received{0};
std::atomic<bool> interrupter_armed{false};
timer_t interrupter{};
pid_t main_thread = 0;
bool alarm_left_ignored = false;
std::string finishing_message;

// The signals whose default ends the process, that a run ends at once on: all but the
// stop signals, the faults (see stop_signals.h), SIGKILL and SIGSTOP, which cannot be
// caught, SIGPIPE and SIGXFSZ, which are ignored, and SIGALRM, which the interrupter
// takes. The real-time signals below SIGRTMIN are the C library's own.
std::vector<int> ending_signals() {
    std::vector<int> signals{SIGUSR1, SIGUSR2, SIGTRAP,   SIGABRT, SIGSYS, SIGVTALRM,
                             SIGPROF, SIGXCPU, SIGSTKFLT, SIGIO,   SIGPWR};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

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

// Removes what the run leaves behind and ends the process by the signal's own default
// action. The notes of what to remove are the main thread's, so a signal another thread
// took (one the main thread held off for a moment, an abort() there) is handed to the
// main thread, and this one waits for the end.
extern "C" void end_on_signal(int signal) {
    if (gettid() != main_thread) {
        tgkill(getpid(), main_thread, signal);
        for (;;) pause();
    }
    capture::remove_leftovers();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(signal, &default_action, nullptr);
    raise(signal);  // held off until this handler lets it through
    sigset_t only_this;
    sigemptyset(&only_this);
    sigaddset(&only_this, signal);
    pthread_sigmask(SIG_UNBLOCK, &only_this, nullptr);
    _exit(128 + signal);  // not reached: the default action ends the process
}

// The interrupter's alarms only interrupt the call they land in; an alarm from
// elsewhere (alarm(), kill) ends the run as its default would, unless the parent left
// SIGALRM ignored.
extern "C" void on_alarm(int signal, siginfo_t* info, void*) {
    if (info->si_code != SI_TIMER && !alarm_left_ignored) end_on_signal(signal);
}

void set_handler(int signal, void (*handler)(int), const sigset_t& mask) {
    struct sigaction handling {};
    handling.sa_handler = handler;
    handling.sa_mask = mask;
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

void handle_signals(const char* program_name) {
    finishing_message = std::string(program_name) + ": stopping as soon as every capture is complete\n";
    main_thread = gettid();
    const std::vector<int> ending = ending_signals();
    // Each handler holds off the others, so that one never cuts another short.
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal : capture::stop_signals) sigaddset(&mask, signal);
    for (int signal : ending) sigaddset(&mask, signal);
    sigaddset(&mask, SIGALRM);

    alarm_left_ignored = left_ignored(SIGALRM);
    struct sigaction alarm_handling {};
    alarm_handling.sa_sigaction = on_alarm;
    alarm_handling.sa_mask = mask;
    alarm_handling.sa_flags = SA_SIGINFO;
    sigaction(SIGALRM, &alarm_handling, nullptr);
    interrupter_armed = create_interrupter();
    // A signal the parent left ignored stays ignored: that is what nohup and
    // `trap '' HUP` ask of the programs they start.
    for (int signal : capture::stop_signals)
        if (!left_ignored(signal)) set_handler(signal, stop_on_signal, mask);
    for (int signal : ending)
        if (!left_ignored(signal)) set_handler(signal, end_on_signal, mask);
    ignore(SIGPIPE);
    ignore(SIGXFSZ);
}

bool stop_signal_received() { return signals_received > 0; }

StopSignals::StopSignals(Machine& machine) {
    stopped_machine = &machine;
    if (stop_signal_received()) machine.request_stop();
}

// The interruptions end with the waits they were for.
StopSignals::~StopSignals() {
    stopped_machine = nullptr;
    if (interrupter_armed.exchange(false)) timer_delete(interrupter);
}

}  // namespace platform::pc::host
