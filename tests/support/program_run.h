#pragma once
// Whole runs of the built programs as separate processes, headless, with their run
// logs read back as JSON.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
    int exit_status = -1;
    std::string standard_output;
    std::string standard_error;
    std::vector<nlohmann::json> log;  // every line of the run log

    std::vector<nlohmann::json> events(const std::string& kind) const;
    const nlohmann::json& last() const { return log.back(); }
};

// A fresh empty folder for one test's files.
std::string make_temp_dir();

// Runs binary with args (the run log is added where with_log), waits for it and reads
// back its output and log.
ProgramRun run_program(const std::string& binary, const std::vector<std::string>& args, bool with_log = true);

}  // namespace test_support
