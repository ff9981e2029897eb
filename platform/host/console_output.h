#pragma once
// The programs' console text on standard output, through a stream that keeps why the
// first write that failed did (a full disk, a size limit, a reader gone), which the C
// library's own stream forgets.

#include <cstdio>
#include <string>

namespace platform::pc::host {

class ConsoleOutput {
public:
    ConsoleOutput();
    // Closes the stream; standard output itself stays open.
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // Where the machine writes its console text.
    std::FILE* stream() const { return stream_; }
    // Hands what is buffered to standard output; why some text was lost, the system's
    // reason, or empty where all of it was written.
    std::string lost_because();

private:
    static ssize_t write_out(void* console, const char* data, size_t bytes);

    std::FILE* stream_ = nullptr;
    std::string failure_;
};

}  // namespace platform::pc::host
