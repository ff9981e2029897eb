#pragma once
// How long a stopped run still waits on other processes: a pipe's reader, a named pipe
// that no reader has opened, the encoder. Until a stop nothing is bounded (a pipe holds
// the run back as it holds back any writer); from the stop on, a named pipe's open gives
// up at once, and a write or wait gives up once its reader has taken nothing for
// stop_wait_seconds (since the stop, or since it last took bytes), so that a reader that
// never reads cannot keep a stopped run alive while a slow one is still waited for. The
// host's signal handling notes the stop and interrupts the main thread's blocking calls
// every few hundredths of a second after it, so that each wait here looks at the time.

#include <csignal>
#include <cstddef>

#include "platform/machine/host_error.h"

namespace platform::pc::capture {

constexpr double stop_wait_seconds = 0.5;

// The signals that stop a run: Ctrl+C, SIGTERM, a closed terminal and Ctrl+\. The host
// handles them; the encoder holds them off, so that one sent to the process group never
// ends it mid-file.
inline constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Notes the stop; safe to call from a signal handler, and only the first call counts.
void note_stop() noexcept;
// A stop has been noted.
bool stop_noted() noexcept;

// A moment of the monotonic clock, in nanoseconds.
using Moment = long long;
Moment now() noexcept;
// A stop has been noted, and stop_wait_seconds have passed since it or since
// last_progress, whichever is later.
bool stop_wait_over(Moment last_progress = 0) noexcept;

// A capture that a stopped run gave up on: its reader never came or never read. The
// run's status stays the stopped run's.
struct CaptureCutShort : HostError {
    using HostError::HostError;
};

enum class WriteResult { written, failed, gave_up };

// Writes every byte to a descriptor that may block, going on after interruptions until
// a stop's wait is over with no byte taken; on failed, errno says why.
WriteResult write_fully(int fd, const void* data, size_t bytes);

// open() for writing, which on a named pipe waits for its reader: interrupted by a stop,
// it gives -1 with errno EINTR.
int open_for_writing(const char* path, int flags);

}  // namespace platform::pc::capture
