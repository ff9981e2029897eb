#pragma once
// DOSBox (Debian's dosbox) as the test machine: a fresh folder mounted as drive C,
// the DOS files copied in, a batch of commands run at fixed cycles, DOSBox ended by
// the batch's last command. Headless unless a display is given.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace dos_test {

struct DosboxSession {
    std::vector<std::string> files;     // copied into drive C under their own names
    std::vector<std::string> commands;  // the batch, run from C:
    int cycles = 30000;
    std::string display;     // an X display to open DOSBox's window on; empty: headless
    std::string extra_conf;  // further configuration sections
};

// A session's folder: drive C and DOSBox's settings, removed with the result.
struct DosboxResult {
    DosboxResult() = default;
    DosboxResult(DosboxResult&& other) noexcept;
    DosboxResult& operator=(DosboxResult&&) = delete;
    ~DosboxResult();

    std::string folder;
    std::string drive;   // the folder that was drive C, for the test to read
    std::string output;  // DOSBox's own output (standard output and error)
    bool finished = false;  // ended by the batch within the time limit
};

// Runs the session; kills DOSBox after timeout_seconds.
DosboxResult run_dosbox(const DosboxSession& session, int timeout_seconds = 300);

std::string read_text(const std::string& path);
std::vector<nlohmann::json> read_json_lines(const std::string& path);

// The batch lines that append "TAG errorlevel N" to RESULTS.TXT when the last program
// ended with errorlevel N exactly.
std::vector<std::string> record_errorlevel(const std::string& tag, int level);

// The paths of the built files: the host programs, the shipped DOS files, the probe's.
std::string shipped(const std::string& name);
std::string probed(const std::string& name);

}  // namespace dos_test
