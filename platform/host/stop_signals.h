#pragma once
// The signals that end a run, handled from the process's first step to its exit, option
// checking and the finishing of the captures included:
//
// - The stop signals (stop_wait.h: SIGINT, SIGTERM, SIGHUP, SIGQUIT) stop the machine at
//   its next step, and any that follow are held off until every capture is complete, so
//   that no file is ever left half-written. From the first on, the main thread's
//   blocking calls are interrupted every few hundredths of a second, so that the waits
//   on other processes that a stop bounds (stop_wait.h) end.
// - Every other signal whose default is to end the process, and that can be caught,
//   ends it at once: the captures' temporary files and encoders (leftovers.h) are
//   removed, and the signal's own default action ends the process, so that the shell
//   sees 128 + its number. The faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL) are left to
//   their default action: they say that the process itself is broken, and the state it
//   would clean up with cannot be trusted; the core dump (or the sanitizers' report)
//   shows it as it was.
// - A signal the parent left ignored stays ignored (nohup). SIGPIPE and SIGXFSZ are
//   ignored: a standard output that was closed and a file past the size limit give
//   write errors that the host reports, not the end of the process.
// - No handler restarts the call it interrupts (no SA_RESTART), so that a write to a pipe
//   that is not read, or the open of a named pipe with no reader, comes back.

#include "platform/machine/machine.h"

namespace platform::pc::host {

// Installs the handling above; the first thing a run does, so that a signal during the
// option checking is handled as one later. program_name heads the line said on stderr
// when a second stop signal arrives.
void handle_signals(const char* program_name);

// A stop signal has arrived since handle_signals().
bool stop_signal_received();

// Stops this machine when a stop signal arrives, or at once where one already has.
class StopSignals {
public:
    explicit StopSignals(Machine& machine);
    // The machine is left alone from now on; the handlers stay, so that a signal that
    // comes while the process exits is still handled.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool received() const { return stop_signal_received(); }
};

}  // namespace platform::pc::host
