#include "tests/dos/dosbox_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/support/program_run.h"

extern char** environ;

namespace dos_test {
namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<nlohmann::json> read_json_lines(const std::string& path) {
    std::vector<nlohmann::json> records;
    std::istringstream lines(read_text(path));
    for (std::string line; std::getline(lines, line);) records.push_back(nlohmann::json::parse(line));
    return records;
}

std::vector<std::string> record_errorlevel(const std::string& tag, int level) {
    return {"if errorlevel " + std::to_string(level) + " if not errorlevel " + std::to_string(level + 1) + " echo " +
            tag + " errorlevel " + std::to_string(level) + " >> RESULTS.TXT"};
}

std::string shipped(const std::string& name) { return std::string(DOS_DIR) + "/" + name; }
std::string probed(const std::string& name) { return std::string(DOS_PROBE_DIR) + "/" + name; }

DosboxResult::DosboxResult(DosboxResult&& other) noexcept
    : folder(std::exchange(other.folder, {})), drive(std::move(other.drive)), output(std::move(other.output)),
      finished(other.finished) {}

DosboxResult::~DosboxResult() {
    if (!folder.empty()) fs::remove_all(folder);
}

namespace {

// DOSBox's configuration: a VGA, an OPL2 at 0x388, fixed cycles, no speaker or
// joystick, and the batch as its autoexec.
std::string configuration(const DosboxSession& session, const std::string& drive) {
    std::ostringstream conf;
    conf << "[sdl]\noutput=surface\n"
         << "[dosbox]\nmachine=svga_s3\nmemsize=16\n"
         << "[render]\nframeskip=0\n"
         << "[cpu]\ncore=dynamic\ncputype=386\ncycles=fixed " << session.cycles << "\n"
         << "[sblaster]\nsbtype=none\noplmode=opl2\n"
         << "[speaker]\npcspeaker=false\ntandy=off\n"
         << "[joystick]\njoysticktype=none\n"
         << session.extra_conf << "\n"
         << "[autoexec]\nmount c \"" << drive << "\"\nc:\n";
    for (const std::string& command : session.commands) conf << command << "\n";
    conf << "exit\n";
    return conf.str();
}

}  // namespace

DosboxResult run_dosbox(const DosboxSession& session, int timeout_seconds) {
    DosboxResult result;
    const std::string home = test_support::make_temp_dir();
    result.folder = home;
    result.drive = home + "/c";
    fs::create_directory(result.drive);
    for (const std::string& file : session.files)
        fs::copy_file(file, result.drive + "/" + fs::path(file).filename().string());
    const std::string conf_path = home + "/dosbox.conf";
    std::ofstream(conf_path) << configuration(session, result.drive);

    // DOSBox keeps its own settings under HOME; a fresh one leaves the user's alone.
    std::vector<std::string> env_strings{"HOME=" + home, "PATH=/usr/bin:/bin"};
    if (session.display.empty()) {
        env_strings.insert(env_strings.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    } else {
        env_strings.insert(env_strings.end(), {"DISPLAY=" + session.display, "SDL_AUDIODRIVER=dummy"});
    }
    std::vector<char*> env;
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    // Line-buffered, so that a test watching DOSBox's output sees each line as it comes.
    std::vector<std::string> arg_strings{"stdbuf", "-oL", "dosbox", "-conf", conf_path};
    std::vector<char*> argv;
    for (auto& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    const std::string output_path = home + "/dosbox.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const bool spawned = posix_spawnp(&pid, "stdbuf", &actions, nullptr, argv.data(), env.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) {
        result.output = "dosbox could not be started: install it (scripts/install-deps)";
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    result.output = read_text(output_path);
    return result;
}

}  // namespace dos_test
