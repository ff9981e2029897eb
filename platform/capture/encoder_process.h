#pragma once
// An encoder program running beside the machine, fed several byte streams at once, one
// pipe each (its file descriptors 3, 4, ...). The streams are written without blocking
// from the machine's own thread: whatever a pipe takes now goes out, the rest waits in a
// queue, and the machine waits only when one stream's queue grows past a limit, and then
// keeps every pipe flowing while it waits. So the encoder is never starved of one stream
// while the machine is stuck on another, and the two can never wait on each other.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::pc::capture {

class EncoderProcess {
public:
    // Starts program, found on PATH, with the arguments (never through a shell), in the
    // folder folder_fd holds open (or this process's own for -1), its standard input on
    // /dev/null, its standard output on output_fd (or /dev/null for -1), its standard
    // error kept for messages(), and the stop signals (stop_wait.h) held off, so that it
    // finishes from what it was given when the run is stopped. It is noted as a leftover
    // (leftovers.h) until it is waited for. Throws std::system_error when it cannot be
    // started (ENOENT: no such program).
    EncoderProcess(const std::string& program, const std::vector<std::string>& arguments, size_t stream_count,
                   int output_fd = -1, int folder_fd = -1);
    // Without finish(), stops the program at once (a run that never started).
    ~EncoderProcess();
    EncoderProcess(const EncoderProcess&) = delete;
    EncoderProcess& operator=(const EncoderProcess&) = delete;

    // Queues bytes on a stream and writes what the pipes take now.
    void send(size_t stream, const void* data, size_t bytes);
    // Waits, keeping every pipe flowing, until the stream's queue holds at most limit
    // bytes.
    void wait_until_queued_at_most(size_t stream, size_t limit);
    // Sends everything queued, ends the streams and waits for the program; gives its
    // exit status (128 + the signal where one ended it). After a stop, a program that
    // neither takes bytes nor uses the processor for the stop's wait (stop_wait.h) is
    // ended (gave_up()).
    int finish();
    // What the program said on its standard error so far.
    std::string messages() const;
    // finish() ended the program after a stop, its output incomplete.
    bool gave_up() const { return gave_up_; }
    // The program stopped reading before its streams ended (it failed or quit).
    bool stopped_reading() const { return broken_; }

private:
    struct Stream {
        int fd = -1;
        std::vector<uint8_t> queue;
        size_t sent = 0;  // bytes of queue already written
        size_t queued() const { return queue.size() - sent; }
    };

    void write_what_fits(Stream& stream);
    void wait_for_room();
    void abandon_streams();
    void abandon_if_failed();
    void close_stream(Stream& stream);
    void give_up_if_stuck();
    void give_up();
    int wait_for_end();

    pid_t pid_ = -1;
    std::vector<Stream> streams_;
    int messages_fd_ = -1;  // an anonymous file in memory
    bool broken_ = false;
    bool gave_up_ = false;
    long long last_progress_ = 0;     // when it last moved (stop_wait.h's Moment)
    long long processor_ticks_ = -1;  // its processor time when last looked at
};

}  // namespace platform::pc::capture
