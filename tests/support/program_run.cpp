#include "tests/support/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace test_support {

std::vector<nlohmann::json> ProgramRun::events(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (const auto& event : log)
        if (event.at("event") == kind) out.push_back(event);
    return out;
}

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pc-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

namespace {
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

ProgramRun run_program(const std::string& binary, const std::vector<std::string>& args, bool with_log) {
    const std::string dir = make_temp_dir();
    const std::string log_path = dir + "/run.jsonl";
    std::vector<std::string> argv_strings{binary};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    if (with_log) argv_strings.insert(argv_strings.end(), {"--log", log_path});
    std::vector<char*> argv;
    for (auto& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ProgramRun run;
    if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.standard_output = read_file(dir + "/stdout");
    run.standard_error = read_file(dir + "/stderr");
    std::istringstream lines(read_file(log_path));
    for (std::string line; std::getline(lines, line);) run.log.push_back(nlohmann::json::parse(line));
    std::filesystem::remove_all(dir);
    return run;
}

}  // namespace test_support
