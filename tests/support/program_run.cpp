/*
 * Runs a program to its end in a temporary folder and turns its JSON-lines log into records that
 * tests can filter by kind. The log is read before the folder is removed, so the result depends on
 * no file.
 */
#include "tests/support/program_run.h"

#include <filesystem>
#include <sstream>

namespace test_support {

std::vector<nlohmann::json> events_of(const std::vector<nlohmann::json>& log, const std::string& kind) {
    std::vector<nlohmann::json> out;
    // A record without an "event" key makes at() throw.
    for (const auto& event : log)
        if (event.at("event") == kind) out.push_back(event);
    return out;
}

std::vector<nlohmann::json> parse_run_log(const std::string& text) {
    std::vector<nlohmann::json> log;
    std::istringstream lines(text);
    // parse throws on a line that is not JSON, a blank one included.
    for (std::string line; std::getline(lines, line);) log.push_back(nlohmann::json::parse(line));
    return log;
}

std::vector<nlohmann::json> read_run_log(const std::string& path) { return parse_run_log(read_file(path)); }

ProgramRun run_program(const std::string& binary, const std::vector<std::string>& args, bool with_log) {
    const std::string dir = make_temp_dir();
    const std::string log_path = dir + "/run.jsonl";
    Child child({binary});
    child.argv.insert(child.argv.end(), args.begin(), args.end());
    // Without these arguments nothing is expected at log_path, and the missing file reads as an
    // empty log.
    if (with_log) child.argv.insert(child.argv.end(), {"--log", log_path});
    const Finished finished = run(child);
    ProgramRun result{finished.status, finished.out, finished.err, read_run_log(log_path)};
    std::filesystem::remove_all(dir);
    return result;
}

}  // namespace test_support
