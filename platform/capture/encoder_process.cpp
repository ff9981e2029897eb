#include "platform/capture/encoder_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/capture/leftovers.h"
#include "platform/capture/stop_wait.h"

extern char** environ;

namespace platform::pc::capture {

namespace {

// How often a wait for room in the pipes looks whether the encoder has failed, and how
// long one that has said so may take nothing before it is taken to have failed.
constexpr int room_poll_ms = 100;
constexpr Moment failed_encoder_wait_ns = 1'000'000'000;

constexpr int first_stream_fd = 3;
// Large pipes let the encoder take a few whole frames at once.
constexpr int pipe_bytes = 1 << 20;
// A written-out queue front is dropped once it is this large and half the queue.
constexpr size_t compact_after = 1 << 20;

// Pipe ends are kept above the descriptors the streams take in the program, so that
// setting up one stream never overwrites the pipe of another.
int move_above(int fd, int lowest) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, lowest);
    // EINVAL: the lowest number allowed is past the limit on open files.
    const int error = errno == EINVAL ? EMFILE : errno;
    close(fd);
    if (moved < 0) throw std::system_error(error, std::generic_category(), "its pipes");
    return moved;
}

// A write that gives EPIPE, not SIGPIPE, when the reader has gone: the signal is held
// off on this thread alone for the call and taken back if the write raised it.
ssize_t write_without_sigpipe(int fd, const uint8_t* data, size_t bytes) {
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    const ssize_t written = write(fd, data, bytes);
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        const timespec no_wait{};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

// The processor time a process has used so far, in clock ticks (all its threads), or -1
// where it cannot be read.
long long processor_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto name_end = text.rfind(')');  // the name in parentheses may hold spaces
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    long long user = 0, system = 0;
    for (int i = 0; i < 11; ++i) fields >> field;  // from the state to cmajflt
    fields >> user >> system;
    return fields ? user + system : -1;
}

}  // namespace

EncoderProcess::EncoderProcess(const std::string& program, const std::vector<std::string>& arguments,
                               size_t stream_count, int output_fd, int folder_fd)
    : streams_(stream_count) {
    std::vector<int> read_ends;
    auto close_all = [&] {
        for (int fd : read_ends) close(fd);
        for (auto& stream : streams_) close_stream(stream);
        if (messages_fd_ >= 0) close(messages_fd_);
        messages_fd_ = -1;
    };
    const int lowest_pipe_fd = first_stream_fd + static_cast<int>(stream_count);
    try {
        for (auto& stream : streams_) {
            int ends[2];
            if (pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "its pipes");
            read_ends.push_back(move_above(ends[0], lowest_pipe_fd));
            stream.fd = move_above(ends[1], lowest_pipe_fd);
            fcntl(stream.fd, F_SETPIPE_SZ, pipe_bytes);  // a smaller pipe only costs speed
            fcntl(stream.fd, F_SETFL, O_NONBLOCK);
        }
        messages_fd_ = memfd_create("encoder messages", MFD_CLOEXEC);
        if (messages_fd_ < 0) throw std::system_error(errno, std::generic_category(), "its messages");
        messages_fd_ = move_above(messages_fd_, lowest_pipe_fd);
    } catch (...) {
        close_all();
        throw;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (folder_fd >= 0) posix_spawn_file_actions_addfchdir_np(&actions, folder_fd);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, messages_fd_, 2);
    for (size_t i = 0; i < read_ends.size(); ++i)
        posix_spawn_file_actions_adddup2(&actions, read_ends[i], first_stream_fd + static_cast<int>(i));
    // The signals that stop a run reach the whole process group (Ctrl+C, a closed
    // terminal, a SIGTERM to the group): held off in the encoder, they leave it to the
    // host, which ends the streams and waits until the file is complete. SIGPIPE, which
    // the host ignores, gets its default handling back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (int signal : stop_signals) sigaddset(&mask, signal);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    std::string name = program;
    std::vector<std::string> copies = arguments;
    argv.push_back(name.data());
    for (auto& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int error = 0;
    {
        const SignalsHeldOff held_off;
        error = posix_spawnp(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ);
        if (error == 0) note_leftover_process(pid_);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    for (int fd : read_ends) close(fd);
    read_ends.clear();
    if (error != 0) {
        pid_ = -1;
        close_all();
        throw std::system_error(error, std::generic_category(), program);
    }
}

// Not finished: the streams are abandoned, and so is whatever the program would make
// of them.
EncoderProcess::~EncoderProcess() {
    if (messages_fd_ >= 0) close(messages_fd_);
    if (pid_ <= 0) return;
    for (auto& stream : streams_) close_stream(stream);
    kill(pid_, SIGKILL);
    wait_for_end();
}

void EncoderProcess::send(size_t stream_index, const void* data, size_t bytes) {
    if (broken_) return;
    Stream& stream = streams_[stream_index];
    if (stream.sent == stream.queue.size()) {
        stream.queue.clear();
        stream.sent = 0;
    } else if (stream.sent > compact_after && stream.sent * 2 > stream.queue.size()) {
        stream.queue.erase(stream.queue.begin(), stream.queue.begin() + static_cast<std::ptrdiff_t>(stream.sent));
        stream.sent = 0;
    }
    const auto* bytes_in = static_cast<const uint8_t*>(data);
    stream.queue.insert(stream.queue.end(), bytes_in, bytes_in + bytes);
    write_what_fits(stream);
}

void EncoderProcess::write_what_fits(Stream& stream) {
    while (!broken_ && stream.queued() > 0) {
        const ssize_t written = write_without_sigpipe(stream.fd, stream.queue.data() + stream.sent, stream.queued());
        if (written >= 0) {
            stream.sent += static_cast<size_t>(written);
            last_progress_ = now();
        } else if (errno == EAGAIN) {
            return;
        } else if (errno != EINTR) {
            abandon_streams();  // the program has closed its end: nothing more reaches it
        }
    }
}

// A stop ends the wait: the machine goes on to its stop, and finish() sends the rest.
void EncoderProcess::wait_until_queued_at_most(size_t stream, size_t limit) {
    while (!broken_ && streams_[stream].queued() > limit && !stop_noted()) wait_for_room();
}

// Waits until a pipe with bytes queued can take more, and writes to every such pipe.
void EncoderProcess::wait_for_room() {
    std::vector<pollfd> waiting;
    std::vector<Stream*> owners;
    for (auto& stream : streams_) {
        if (stream.fd < 0 || stream.queued() == 0) continue;
        waiting.push_back({stream.fd, POLLOUT, 0});
        owners.push_back(&stream);
    }
    if (waiting.empty()) return;
    const int ready = poll(waiting.data(), waiting.size(), room_poll_ms);
    if (ready == 0) abandon_if_failed();
    if (ready <= 0) return;  // interrupted or timed out: the caller looks again
    for (size_t i = 0; i < waiting.size(); ++i)
        if (waiting[i].revents != 0) write_what_fits(*owners[i]);
}

void EncoderProcess::abandon_streams() {
    broken_ = true;
    for (auto& stream : streams_) stream.sent = stream.queue.size();
}

// ffmpeg that has failed (its output refused, say) says so and stops reading, but ends
// only once each of its inputs has ended, and the input whose reader waits for bytes
// may be the one the machine has nothing more for until the other takes its bytes: the
// two would wait on each other. An encoder that has said something at its error level
// and taken nothing for a second is taken to have failed; its streams are abandoned, so
// that finish() ends them and it exits with its failure.
void EncoderProcess::abandon_if_failed() {
    if (now() - last_progress_ < failed_encoder_wait_ns) return;
    struct stat info {};
    if (fstat(messages_fd_, &info) == 0 && info.st_size > 0) abandon_streams();
}

void EncoderProcess::close_stream(Stream& stream) {
    if (stream.fd >= 0) close(stream.fd);
    stream.fd = -1;
}

int EncoderProcess::finish() {
    if (pid_ <= 0) return 0;
    // Each stream ends as soon as it is written out, so that the program is never left
    // waiting on the end of one while the other still has bytes for it.
    for (;;) {
        bool any_queued = false;
        for (auto& stream : streams_) {
            if (stream.fd >= 0 && (broken_ || stream.queued() == 0)) close_stream(stream);
            any_queued = any_queued || stream.fd >= 0;
        }
        if (!any_queued) break;
        give_up_if_stuck();
        wait_for_room();
    }
    const int status = wait_for_end();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Its end is seen before it is waited for, and its note forgotten in between, so that a
// signal's handler never ends a process whose id another may have by then.
int EncoderProcess::wait_for_end() {
    siginfo_t ended{};
    while (waitid(P_PID, static_cast<id_t>(pid_), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) give_up_if_stuck();
    forget_leftover_process(pid_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    return status;
}

std::string EncoderProcess::messages() const {
    std::string text;
    char block[4096];
    for (off_t at = 0;;) {
        const ssize_t got = pread(messages_fd_, block, sizeof block, at);
        if (got <= 0) break;
        text.append(block, static_cast<size_t>(got));
        at += got;
    }
    return text;
}

// After a stop, the program is waited for as long as it moves: it takes bytes from its
// pipes or uses the processor (encoding, writing its file). One that does neither for
// the stop's wait is stopped, held up by a reader that does not read, or stuck.
void EncoderProcess::give_up_if_stuck() {
    if (!stop_noted() || gave_up_) return;
    const long long ticks = processor_ticks(pid_);
    if (ticks != processor_ticks_) last_progress_ = now();
    processor_ticks_ = ticks;
    if (stop_wait_over(last_progress_)) give_up();
}

void EncoderProcess::give_up() {
    gave_up_ = broken_ = true;
    for (auto& stream : streams_) close_stream(stream);
    kill(pid_, SIGKILL);
}

}  // namespace platform::pc::capture
