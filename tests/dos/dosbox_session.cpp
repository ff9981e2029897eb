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

std::string record_errorlevel(const std::string& tag, int level) {
    return "if errorlevel " + std::to_string(level) + " if not errorlevel " + std::to_string(level + 1) + " echo " +
           tag + " errorlevel " + std::to_string(level) + " >> RESULTS.TXT";
}

std::string shipped(const std::string& name) { return std::string(DOS_DIR) + "/" + name; }
std::string probed(const std::string& name) { return std::string(DOS_PROBE_DIR) + "/" + name; }

namespace {

// A VGA, an OPL2 at 0x388, fixed cycles, no speaker, and the batch as the autoexec.
std::string configuration(const DosboxSession& session, const std::string& folder) {
    std::ostringstream conf;
    conf << "[sdl]\noutput=surface\n";
    if (!session.mapper.empty()) conf << "mapperfile=" << folder << "/mapper.map\n";
    conf << "[dosbox]\nmachine=svga_s3\nmemsize=16\ncaptures=" << folder << "/captures\n"
         << "[render]\nframeskip=0\n"
         << "[cpu]\ncore=dynamic\ncputype=386\ncycles=fixed " << session.cycles << "\n"
         << "[sblaster]\noplmode=opl2\n"
         << "[speaker]\npcspeaker=false\ntandy=off\n"
         << "[autoexec]\nmount c \"" << folder << "/c\"\nc:\n";
    for (const std::string& command : session.commands) conf << command << "\n";
    conf << "exit\n";
    return conf.str();
}

}  // namespace

Dosbox::Dosbox(const DosboxSession& session) : folder_(test_support::make_temp_dir()) {
    fs::create_directory(drive());
    fs::create_directory(captures());
    if (!session.mapper.empty()) std::ofstream(folder_ + "/mapper.map") << session.mapper;
    for (const std::string& file : session.files) fs::copy_file(file, drive() + "/" + fs::path(file).filename().string());
    const std::string conf_path = folder_ + "/dosbox.conf";
    std::ofstream(conf_path) << configuration(session, folder_);

    // DOSBox keeps its own settings under HOME; a fresh one leaves the user's alone.
    std::vector<std::string> env_strings{"HOME=" + folder_, "PATH=/usr/bin:/bin", "SDL_AUDIODRIVER=dummy"};
    env_strings.push_back(session.display.empty() ? "SDL_VIDEODRIVER=dummy" : "DISPLAY=" + session.display);
    std::vector<char*> env;
    for (auto& s : env_strings) env.push_back(s.data());
    env.push_back(nullptr);
    // Line-buffered, so that has_said sees each line as DOSBox writes it.
    std::vector<std::string> arg_strings{"stdbuf", "-oL", "dosbox", "-conf", conf_path};
    std::vector<char*> argv;
    for (auto& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    const std::string output_path = folder_ + "/dosbox.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawnp(&pid_, "stdbuf", &actions, nullptr, argv.data(), env.data()) != 0) {
        pid_ = -1;
        std::ofstream(output_path) << "dosbox could not be started: install it (scripts/install-deps)\n";
    }
    posix_spawn_file_actions_destroy(&actions);
}

Dosbox::~Dosbox() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(folder_);
}

bool Dosbox::finish(int timeout_seconds) {
    if (pid_ <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            pid_ = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool Dosbox::has_said(const std::string& text) const { return output().find(text) != std::string::npos; }

std::string Dosbox::output() const { return read_text(folder_ + "/dosbox.out"); }

}  // namespace dos_test
