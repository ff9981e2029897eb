/*
 * Starts child processes with posix_spawnp, waits for them, and reads the files they leave. A
 * Child is turned into an environment, file actions and spawn attributes, and the pid that comes
 * back goes to one of the waiting functions, which reap it and reduce its end to one number.
 * Running to completion joins these steps over a temporary folder. The capture functions look at a
 * file that another process may still be writing.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/wait_until.h"

extern char** environ;

namespace test_support {
namespace {

// Inherited entries whose name is in set are dropped before the new values are appended, so a
// replaced variable does not appear twice. With A=1 inherited and set holding A as 2, only A=2 is
// left.
std::vector<std::string> environment_of(const Child& child) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool dropped =
            child.set.contains(name) || std::find(child.unset.begin(), child.unset.end(), name) != child.unset.end();
        if (!dropped) environment.push_back(text);
    }
    for (const auto& [name, value] : child.set) environment.push_back(std::string(name).append("=").append(value));
    return environment;
}

// The pointers borrow the strings' own storage, so texts must outlive them and stay unchanged
// until the spawn is done. The null at the end is how exec finds the end of the list.
std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Lowers the test's own limit on open descriptors while it is in scope, so that a child
// started then inherits the lower one.
class OpenFilesLimit {
public:
    explicit OpenFilesLimit(rlim_t limit) {
        if (limit == 0 || getrlimit(RLIMIT_NOFILE, &saved_) != 0) return;
        rlimit lowered = saved_;
        // Only the soft limit changes, capped at the hard one because setrlimit refuses a soft
        // limit above it. The hard limit stays as it was, so the destructor can restore the saved
        // pair without privileges.
        lowered.rlim_cur = std::min(limit, saved_.rlim_max);
        changed_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~OpenFilesLimit() {
        if (changed_) setrlimit(RLIMIT_NOFILE, &saved_);
    }
    OpenFilesLimit(const OpenFilesLimit&) = delete;
    OpenFilesLimit& operator=(const OpenFilesLimit&) = delete;

private:
    rlimit saved_{};
    bool changed_ = false;
};

}  // namespace

pid_t start(const Child& child) {
    std::vector<std::string> environment = environment_of(child);
    std::vector<std::string> arguments = child.argv;
    std::vector<char*> envp = pointers_to(environment);
    std::vector<char*> argv = pointers_to(arguments);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries out these actions in the order they are added. The folder change comes
    // before the opens, so relative output paths are resolved in child.folder.
    for (int fd : child.close_in_child) posix_spawn_file_actions_addclose(&actions, fd);
    if (!child.folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, child.folder.c_str());
    constexpr int create = O_WRONLY | O_CREAT | O_TRUNC;
    if (child.stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, child.stdout_fd, 1);
    if (!child.stdout_path.empty())
        posix_spawn_file_actions_addopen(&actions, 1, child.stdout_path.c_str(), create, 0644);
    // This must follow the actions on descriptor 1, since it copies whatever 1 refers to by then.
    // Both streams then share one file offset and do not overwrite each other.
    if (child.stderr_to_stdout)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (!child.stderr_path.empty())
        posix_spawn_file_actions_addopen(&actions, 2, child.stderr_path.c_str(), create, 0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The stop signals as an interactive shell gives them, whatever the test inherited
    // (a test run in the background of a script has SIGINT and SIGQUIT ignored, which a
    // child keeps).
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    int flags = POSIX_SPAWN_SETSIGDEF;
    if (child.own_process_group) {
        // Group 0 makes the child the leader of a new group whose id is its own pid.
        posix_spawnattr_setpgroup(&attributes, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes, static_cast<short>(flags));
    pid_t pid = -1;
    // Stays in force through the spawn below and is undone when the function returns.
    const OpenFilesLimit limit(child.open_files_limit);
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? pid : -1;
}

int wait_for(pid_t pid, rusage* usage) {
    int status = 0;
    // A negative pid must not reach wait4, which would take it to mean other children. A child
    // ended by SIGKILL (9) gives 128 + 9 = 137.
    if (pid < 0 || wait4(pid, &status, 0, usage) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool has_ended(pid_t pid, int& status) {
    int raw = 0;
    // A failed start counts as ended, so that a polling caller stops at once.
    if (pid <= 0) {
        status = -1;
        return true;
    }
    // WNOHANG gives 0 while the child runs. Once the pid is returned the child has been reaped, so
    // a caller must not ask again after true.
    if (waitpid(pid, &raw, WNOHANG) != pid) return false;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

int wait_at_most(pid_t pid, std::chrono::seconds limit) {
    int status = -1;
    if (wait_until([&] { return has_ended(pid, status); }, limit)) return status;
    kill(pid, SIGKILL);
    // Reaps the killed child, which would otherwise remain a zombie.
    waitpid(pid, nullptr, 0);
    return -1;
}

// Output goes to files, not pipes, so a child that writes a lot never blocks on a reader. The
// child is taken by value, so the redirections leave the caller's copy alone.
Finished run(Child child) {
    const std::string dir = make_temp_dir();
    child.stdout_path = dir + "/out";
    child.stderr_path = dir + "/err";
    child.stderr_to_stdout = false;
    Finished done;
    done.status = wait_for(start(child));
    done.out = read_file(child.stdout_path);
    done.err = read_file(child.stderr_path);
    std::filesystem::remove_all(dir);
    return done;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An empty line comes back as a marker text, because an empty result means that every line was
// headed.
std::string line_not_headed(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with(name + ": ")) return line.empty() ? "(an empty line)" : line;
    return {};
}

std::string make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pc-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters in place, so pattern then holds the
    // real path.
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

std::string capture_in_progress(const std::string& path) {
    const std::filesystem::path target(path);
    std::error_code error;
    if (std::filesystem::exists(target, error)) return path;
    const std::string prefix = "." + target.filename().string() + "-";
    // A bare file name has an empty parent, which cannot be listed, so the current folder stands
    // in. For out/a.wav the search is in out for names from ".a.wav-" to ".part".
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".part")) return entry.path().string();
    }
    return {};
}

uintmax_t capture_bytes_so_far(const std::string& path) {
    std::error_code error;
    // With neither file there the path is empty, file_size reports an error, and the count is 0.
    const uintmax_t bytes = std::filesystem::file_size(capture_in_progress(path), error);
    return error ? 0 : bytes;
}

std::string capture_so_far(const std::string& path) {
    const std::string file = capture_in_progress(path);
    return file.empty() ? std::string() : read_file(file);
}

}  // namespace test_support
