#include "platform/capture/stop_wait.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>

namespace platform::host {
namespace {

// The monotonic time of the stop in nanoseconds, 0 before it; set from a signal handler.
std::atomic<long long> stopped_at{0};
static_assert(std::atomic<long long>::is_always_lock_free);

long long now_nanoseconds() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec + 1;  // never 0
}

}  // namespace

void note_stop() noexcept {
    long long none = 0;
    stopped_at.compare_exchange_strong(none, now_nanoseconds());
}

bool stop_noted() noexcept { return stopped_at.load() != 0; }

bool stop_wait_over() noexcept {
    const long long at = stopped_at.load();
    return at != 0 && now_nanoseconds() - at >= static_cast<long long>(stop_wait_seconds * 1e9);
}

WriteResult write_fully(int fd, const void* data, size_t bytes) {
    const auto* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t written = write(fd, next, bytes);
        if (written >= 0) {
            next += written;
            bytes -= static_cast<size_t>(written);
        } else if (errno != EINTR) {
            return WriteResult::failed;
        } else if (stop_wait_over()) {
            return WriteResult::gave_up;
        }
    }
    return WriteResult::written;
}

int open_for_writing(const char* path, int flags) {
    for (;;) {
        const int fd = open(path, flags);
        if (fd >= 0 || errno != EINTR || stop_noted()) return fd;
    }
}

}  // namespace platform::host
