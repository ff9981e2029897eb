#pragma once
// Whole runs of the built programs as separate processes, headless, with their run
// logs read back as JSON.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace test_support {

// The records of one kind ("refresh", "opl", ...) of a run log, in order.
std::vector<nlohmann::json> events_of(const std::vector<nlohmann::json>& log, const std::string& kind);

struct ProgramRun {
    int exit_status = -1;
    std::string standard_output;
    std::string standard_error;
    std::vector<nlohmann::json> log;  // every line of the run log

    std::vector<nlohmann::json> events(const std::string& kind) const { return events_of(log, kind); }
    const nlohmann::json& last() const { return log.back(); }
};

// Every line of a run log's text, parsed.
std::vector<nlohmann::json> parse_run_log(const std::string& text);

// Every line of a run log's file, parsed; empty when there is no log.
std::vector<nlohmann::json> read_run_log(const std::string& path);

// Runs binary with args (the run log is added where with_log), waits for it and reads
// back its output and log.
ProgramRun run_program(const std::string& binary, const std::vector<std::string>& args, bool with_log = true);

}  // namespace test_support
