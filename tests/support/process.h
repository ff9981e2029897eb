#pragma once
// Child processes for the tests, started without a shell, and the files they leave.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// A program to start: its arguments (the first found on PATH unless it holds a slash),
// where it runs, its environment as the test's own with some variables set or dropped,
// and where its output goes.
struct Child {
    Child(std::vector<std::string> arguments) : argv(std::move(arguments)) {}
    std::vector<std::string> argv;
    std::string folder;                      // where it runs; empty: here
    std::map<std::string, std::string> set;  // variables given, in place of the test's own
    std::vector<std::string> unset;          // variables it does not get
    std::string stdout_path;                 // empty: the test's own standard output
    std::string stderr_path;                 // empty: the test's own standard error
    bool stderr_to_stdout = false;           // standard error into standard output's file
    std::vector<int> close_in_child;         // descriptors of the test's the child must not keep
    int stdout_fd = -1;                      // a descriptor of the test's as its standard output
    bool own_process_group = false;          // a group of its own, as a shell starts a job
    rlim_t open_files_limit = 0;             // at most this many open descriptors; 0: the test's own limit
};

// The process id, or -1 when it cannot be started.
pid_t start(const Child& child);

// Waits for its end: its exit status, 128 + the signal that ended it, or -1 for no
// process; usage, where given, receives the processor time it used.
int wait_for(pid_t pid, rusage* usage = nullptr);

// Whether it has ended, without waiting; status then receives what wait_for gives.
bool has_ended(pid_t pid, int& status);

// Waits for its end, killing it after the limit: its exit status, or -1.
int wait_at_most(pid_t pid, std::chrono::seconds limit);

struct Finished {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs it to its end, its standard output and error read back.
Finished run(Child child);

// A file's bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

// The file a capture of path is written to so far: until it is complete, a temporary
// one beside path (".NAME-PID-N.part"), then path itself; empty while there is neither.
std::string capture_in_progress(const std::string& path);

// How many bytes a capture of path holds so far, and what they are.
uintmax_t capture_bytes_so_far(const std::string& path);
std::string capture_so_far(const std::string& path);

// The first line of text (a program's standard error) not headed by "NAME: ", or empty
// when every line is.
std::string line_not_headed(const std::string& text, const std::string& name);

// A fresh empty folder for one test's files.
std::string make_temp_dir();

// A fresh folder, removed with everything in it at the end of its scope.
struct Folder {
    std::string path = make_temp_dir();
    ~Folder() { std::filesystem::remove_all(path); }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

}  // namespace test_support
