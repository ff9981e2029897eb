/*
 * Holds the moment of the stop in one atomic, which note_stop sets and the waiting functions look
 * at. The blocking calls are plain write and open, so a stop is noticed only when one of them
 * returns, typically interrupted with EINTR. Each loop then decides whether to try again or give
 * up.
 */
#include "platform/capture/stop_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform::pc::capture {
namespace {

// The moment of the stop, 0 before it; set from a signal handler.
std::atomic<Moment> stopped_at{0};
static_assert(std::atomic<Moment>::is_always_lock_free);

}  // namespace

Moment now() noexcept {
    timespec time{};
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<Moment>(time.tv_sec) * 1'000'000'000 + time.tv_nsec + 1;  // never 0
}

void note_stop() noexcept {
    Moment none = 0;
    // Succeeds only while the value is still 0, so a second signal does not extend the wait.
    stopped_at.compare_exchange_strong(none, now());
}

bool stop_noted() noexcept { return stopped_at.load() != 0; }

bool stop_wait_over(Moment last_progress) noexcept {
    const Moment stop = stopped_at.load();
    // With a stop at 10.0 s and the last progress at 10.3 s, the wait is over at 10.8 s.
    return stop != 0 && now() - std::max(stop, last_progress) >= static_cast<Moment>(stop_wait_seconds * 1e9);
}

WriteResult write_fully(int fd, const void* data, size_t bytes) {
    const auto* next = static_cast<const char*>(data);
    Moment progress = now();
    while (bytes > 0) {
        const ssize_t written = write(fd, next, bytes);
        if (written > 0) {
            next += written;
            bytes -= static_cast<size_t>(written);
            progress = now();
        } else if (written < 0 && errno != EINTR) {
            return WriteResult::failed;
        } else if (stop_wait_over(progress)) {
            return WriteResult::gave_up;
        }
    }
    return WriteResult::written;
}

int open_for_writing(const char* path, int flags) {
    for (;;) {
        const int fd = open(path, flags);
        // Before a stop an interrupted open is simply tried again.
        if (fd >= 0 || errno != EINTR || stop_noted()) return fd;
    }
}

}  // namespace platform::pc::capture
