#pragma once
// The signals that end a run, handled for the whole of it, the finishing of the captures
// included: SIGINT (Ctrl+C), SIGTERM and SIGHUP (a closed terminal) stop the machine at
// its next step, and any that follow are held off until every capture is complete, so
// that no file is ever left half-written. One that the parent left ignored stays
// ignored (nohup). From the first on, the main thread's blocking calls are interrupted
// every few hundredths of a second, so that the waits on other processes that a stop
// bounds (stop_wait.h) end. SIGPIPE and SIGXFSZ are ignored: a standard output that was
// closed and a file past the size limit give write errors that the host reports, not
// the end of the process.

#include "platform/machine/machine.h"

namespace platform::pc::host {

class StopSignals {
public:
    // Handles the signals from now until the process exits, stopping this machine;
    // program_name heads the line said on stderr when a second signal arrives.
    StopSignals(Machine& machine, const char* program_name);
    // The machine is left alone from now on; a signal that comes while the process
    // exits is still held off, so that nothing can end it before its files are closed.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // A stop signal has arrived since the handling started.
    bool received() const;
};

}  // namespace platform::pc::host
