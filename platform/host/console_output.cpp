/*
 * Puts a C stream in front of standard output whose buffered text is written by write_out, which
 * records the first failure in failure_. That reason is read back through lost_because, which
 * flushes first so that a failure still waiting in the buffer shows up.
 */
#include "platform/host/console_output.h"

#include <unistd.h>

#include <cerrno>

#include "platform/capture/capture_file.h"
#include "platform/capture/stop_wait.h"
#include "platform/machine/host_error.h"

namespace platform::pc::host {

ConsoleOutput::ConsoleOutput() {
    // With no close function given, closing the stream leaves standard output open. The cookie is
    // this object's address, so the object must stay where it is while the stream lives.
    const cookie_io_functions_t calls{nullptr, write_out, nullptr, nullptr};
    stream_ = fopencookie(this, "w", calls);
    if (!stream_) throw HostError("cannot set up the console's output: " + capture::failure_reason(errno));
}

// Closing flushes what is left through write_out, which can still use failure_ because members are
// destroyed after this body.
ConsoleOutput::~ConsoleOutput() { std::fclose(stream_); }

// Once a write has failed, nothing more is written: the text is lost from there on, and
// the reason is the first one.
ssize_t ConsoleOutput::write_out(void* console, const char* data, size_t bytes) {
    std::string& failure = static_cast<ConsoleOutput*>(console)->failure_;
    if (!failure.empty()) return -1;
    switch (capture::write_fully(STDOUT_FILENO, data, bytes)) {
        case capture::WriteResult::written: return static_cast<ssize_t>(bytes);
        case capture::WriteResult::failed: failure = capture::failure_reason(errno); break;
        case capture::WriteResult::gave_up:
            failure = "its reader did not read for half a second after the run was stopped";
            break;
    }
    return -1;
}

std::string ConsoleOutput::lost_because() {
    // A reason write_out has already recorded is kept; errno serves only where the flush failed
    // without one.
    if (std::fflush(stream_) != 0 && failure_.empty()) failure_ = capture::failure_reason(errno);
    return failure_;
}

}  // namespace platform::pc::host
