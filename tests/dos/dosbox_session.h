#pragma once
// DOSBox (Debian's dosbox) as the test machine: a fresh folder mounted as drive C,
// the DOS files copied in, a batch of commands run at fixed cycles, DOSBox ended by
// the batch's last command. Headless unless a display is given.

#include <sys/types.h>
#include <string>
#include <vector>

namespace dos_test {

struct DosboxSession {
    std::vector<std::string> files;     // copied into drive C under their own names
    std::vector<std::string> commands;  // the batch, run from C:
    int cycles = 30000;
    std::string core;     // the processor core where not empty; else the shared settings' (dynamic)
    std::string display;  // an X display to open DOSBox's window on; empty: headless
    std::string mapper;   // a key mapper file of the run's own, where not empty
};

// One DOSBox run, started by the constructor; its folder (drive C, DOSBox's settings
// and output) goes with it.
class Dosbox {
public:
    explicit Dosbox(const DosboxSession& session);
    ~Dosbox();
    Dosbox(const Dosbox&) = delete;
    Dosbox& operator=(const Dosbox&) = delete;

    // Waits for DOSBox to end; true where the batch ended it within the limit (else it
    // is killed).
    bool finish(int timeout_seconds = 300);
    // Whether DOSBox has said text so far (its output is line-buffered).
    bool has_said(const std::string& text) const;

    std::string folder() const { return folder_; }
    std::string drive() const { return folder_ + "/c"; }
    std::string captures() const { return folder_ + "/captures"; }
    std::string output() const;

private:
    std::string folder_;
    pid_t pid_ = -1;
};

// The batch line that appends "TAG errorlevel N" to RESULTS.TXT when the last program
// ended with errorlevel N exactly.
std::string record_errorlevel(const std::string& tag, int level);

// The built DOS files: shipped, and the probe's.
std::string shipped(const std::string& name);
std::string probed(const std::string& name);

}  // namespace dos_test
