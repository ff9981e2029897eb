// The host as a process among others: stop signals sent to its whole process group, more
// of them while the captures are being finished, readers that never come or never read,
// signals the parent left ignored, limits on file size and memory, a standard output
// whose reader has gone, and the lines it says on stderr at the end of a run.

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/program_run.h"
#include "tests/support/sound_analysis.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using test_support::Child;
using test_support::Folder;
using test_support::read_file;
using test_support::wait_until;

// A program started as a shell starts a job: in a process group of its own, so that a
// signal to the group reaches it and whatever it starts, and never the test.
class Job {
public:
    explicit Job(Child child) : error_path_(child.stderr_path) {
        child.own_process_group = true;
        pid_ = test_support::start(child);
    }
    ~Job() {
        if (ended()) return;
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void signal_group(int signal) const { kill(-pid_, signal); }
    // Whether the program has exited; its status is then wait()'s.
    bool ended() { return status_ >= 0 || test_support::has_ended(pid_, status_); }
    int wait() {
        if (!ended()) status_ = test_support::wait_for(pid_);
        return status_;
    }
    // Whether any process of the job's group is left (an encoder it started, say).
    bool group_left() const { return kill(-pid_, 0) == 0; }
    std::string errors() const { return read_file(error_path_); }

private:
    std::string error_path_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// A job of the program with these arguments, its standard error into a file.
Child program(const std::vector<std::string>& args, const std::string& stderr_path) {
    Child child(args);
    child.stderr_path = stderr_path;
    return child;
}

// A descriptor closed at the end of its scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

// The pipe (or named pipe) read through fd is all but full (pages of it may be partly
// used): its writer is held up.
bool pipe_full(int fd) {
    int queued = 0;
    return ioctl(fd, FIONREAD, &queued) == 0 && queued > fcntl(fd, F_GETPIPE_SZ) - PIPE_BUF;
}

// The files in a folder that a capture writes before it is complete (".NAME-PID-N.part").
std::vector<std::string> temporary_files(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".part") names.push_back(entry.path().filename().string());
    return names;
}

// A capture's temporary file has been made: the host has opened that capture.
bool temporary_made_for(const std::string& folder, const std::string& name) {
    for (const auto& temporary : temporary_files(folder))
        if (temporary.starts_with("." + name + "-")) return true;
    return false;
}

// The first child process of pid (the encoder a program started), or -1.
pid_t first_child(pid_t pid) {
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
}

// "@" in each argument stands for the folder, with a slash.
std::vector<std::string> in_folder(std::vector<std::string> args, const Folder& folder) {
    for (auto& arg : args)
        if (const auto at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, folder.path + "/");
    return args;
}

// Every line of a run log parses, the last one included.
bool log_is_whole(const std::string& path) {
    const std::string text = read_file(path);
    if (text.empty() || text.back() != '\n') return false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!nlohmann::json::accept(line)) return false;
    return true;
}

// The DRO's header counts every register pair that follows it.
bool dro_is_whole(const std::string& path) {
    const std::vector<uint8_t> dro = test_support::read_bytes(path);
    if (dro.size() < 26) return false;
    const size_t data = 26 + dro[25];
    return test_support::read_le(dro, 12, 4) * 2 == dro.size() - data;
}

// The file's streams decode to their end without a single complaint.
bool video_is_whole(const std::string& path) {
    const auto decoded = test_support::run(Child({"ffmpeg", "-v", "error", "-i", path, "-f", "null", "-"}));
    return decoded.status == 0 && decoded.err.empty();
}

// A stop signal to the whole group (Ctrl+C at a terminal, `timeout`, a closed terminal),
// then another kind again and again while the run is being finished: the encoder in the
// group finishes its file, the program waits for it, and every capture is complete; a
// --png the run never reached is no failure of a stopped run.
TEST(HostSignals, AStopSignalToTheGroupAndMoreWhileFinishingLeaveEveryCaptureComplete) {
    struct Case {
        int first, then;
    };
    for (const Case c : {Case{SIGINT, SIGTERM}, Case{SIGTERM, SIGHUP}, Case{SIGHUP, SIGTERM}}) {
        SCOPED_TRACE(strsignal(c.first));
        const Folder folder;
        Job intro(program({INTRO_BINARY, "--headless", "--video", folder / "a.mp4", "--wav", folder / "a.wav", "--dro",
                           folder / "a.dro", "--log", folder / "a.jsonl", "--png", "99999:" + (folder / "never.png")},
                          folder / "err"));
        ASSERT_TRUE(intro.started());
        // Once the encoder has written its first pictures, well before the run's end.
        ASSERT_TRUE(wait_until([&] { return test_support::capture_bytes_so_far(folder / "a.mp4") > 0; }, 120s));
        intro.signal_group(c.first);
        intro.signal_group(c.then);  // a signal of another kind is never merged with the first
        const bool ended = wait_until(
            [&] {
                intro.signal_group(c.then);
                return intro.ended();
            },
            120s, 5ms);
        ASSERT_TRUE(ended) << intro.errors();
        ASSERT_EQ(intro.wait(), 130) << intro.errors();
        EXPECT_FALSE(intro.group_left()) << "the encoder outlived the program";
        EXPECT_NE(intro.errors().find("stopping as soon as every capture is complete"), std::string::npos)
            << intro.errors();
        EXPECT_TRUE(video_is_whole(folder / "a.mp4"));
        const auto wav = test_support::read_wav(folder / "a.wav");
        ASSERT_TRUE(wav);
        EXPECT_GT(wav->frames(), 0u);
        EXPECT_TRUE(dro_is_whole(folder / "a.dro"));
        EXPECT_TRUE(log_is_whole(folder / "a.jsonl"));
        EXPECT_FALSE(std::filesystem::exists(folder / "never.png"));
    }
}

// A stop must end a run that is held up by another process, within the second a stop
// takes: a named pipe no reader opens, a reader that never reads (a named pipe, a pipe on
// standard output, the video's pipe behind ffmpeg) and an ffmpeg that stops reading. The
// captures that could not be finished are said, each in a line, and the status is the
// stopped run's.
TEST(HostSignals, AStopEndsARunHeldUpByAReaderThatNeverCameOrNeverReads) {
    enum class Reader { none_on_named_pipe, named_pipe_unread, pipe_unread, encoder_stopped };
    struct Case {
        const char* what;
        std::vector<std::string> args;  // "@": the test's folder
        Reader reader;
        int signal;
        std::string said;
    };
    const std::vector<Case> cases{
        {"no reader",
         {"--log", "@a.jsonl", "--wav", "@fifo"},
         Reader::none_on_named_pipe,
         SIGINT,
         "no --wav file '@fifo' written: the run was stopped before a reader opened it"},
        {"named pipe unread",
         {"--log", "@fifo"},
         Reader::named_pipe_unread,
         SIGTERM,
         "--log file '@fifo' is cut short"},
        {"pipe unread", {"--log", "-"}, Reader::pipe_unread, SIGHUP, "--log file '-' is cut short"},
        {"video pipe unread",
         {"--video", "-"},
         Reader::pipe_unread,
         SIGTERM,
         "--video file '-' is cut short: ffmpeg took nothing and wrote nothing to its reader"},
        {"ffmpeg stopped",
         {"--video", "@a.mp4", "--log", "@a.jsonl"},
         Reader::encoder_stopped,
         SIGINT,
         "--video file '@a.mp4' is cut short: ffmpeg took nothing and did no work"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        std::vector<std::string> args{TRAILS_BINARY, "--headless"};
        for (const auto& arg : in_folder(c.args, folder)) args.push_back(arg);
        Child child = program(args, folder / "err");
        Descriptor unread;
        Descriptor write_end;
        if (c.reader == Reader::none_on_named_pipe || c.reader == Reader::named_pipe_unread) {
            ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
        }
        if (c.reader == Reader::named_pipe_unread) unread.fd = open((folder / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
        if (c.reader == Reader::pipe_unread) {
            int ends[2];
            ASSERT_EQ(pipe(ends), 0);
            unread.fd = ends[0];
            write_end.fd = child.stdout_fd = ends[1];
        }
        Job trails(child);
        ASSERT_TRUE(trails.started());
        close(write_end.fd);
        write_end.fd = -1;

        // The run is held up where the case says.
        const bool held_up = wait_until(
            [&] {
                switch (c.reader) {
                    case Reader::none_on_named_pipe: return temporary_made_for(folder.path, "a.jsonl");
                    case Reader::encoder_stopped: return test_support::capture_bytes_so_far(folder / "a.mp4") > 0;
                    default: return pipe_full(unread.fd);
                }
            },
            60s);
        ASSERT_TRUE(held_up) << trails.errors();
        if (c.reader == Reader::encoder_stopped) {
            const pid_t encoder = first_child(trails.pid());
            ASSERT_GT(encoder, 0);  // never -1, which would reach every process
            ASSERT_EQ(kill(encoder, SIGSTOP), 0);
        }
        trails.signal_group(c.signal);

        ASSERT_TRUE(wait_until([&] { return trails.ended(); }, 30s)) << "the stop did not end the run";
        EXPECT_EQ(trails.wait(), 130) << trails.errors();
        const std::string err = trails.errors();
        EXPECT_NE(err.find(in_folder({c.said}, folder)[0]), std::string::npos) << err;
        EXPECT_EQ(test_support::line_not_headed(err, "trails"), "");
        EXPECT_FALSE(trails.group_left()) << "the encoder outlived the program";
        EXPECT_EQ(temporary_files(folder.path), std::vector<std::string>{});
        EXPECT_FALSE(std::filesystem::exists(folder / "a.mp4"));
        if (c.reader == Reader::encoder_stopped) {
            EXPECT_TRUE(log_is_whole(folder / "a.jsonl"));
        }
        if (c.reader == Reader::none_on_named_pipe) {
            EXPECT_FALSE(std::filesystem::exists(folder / "a.jsonl"));
        }
    }
}

// A signal the parent left ignored stays ignored (what nohup and `trap '' HUP` ask of
// the programs they start), while one it did not ignore still stops the run.
TEST(HostSignals, ASignalTheParentLeftIgnoredStaysIgnored) {
    const std::string exec_the_rest = "; exec \"$0\" \"$@\"";
    struct Case {
        std::vector<std::string> before;  // what starts the program
        int signal;
        int status;
    };
    const std::vector<Case> cases{
        {{"nohup"}, SIGHUP, 0},
        {{"/bin/sh", "-c", "trap '' HUP" + exec_the_rest}, SIGHUP, 0},
        {{"/bin/sh", "-c", "trap '' INT TERM" + exec_the_rest}, SIGTERM, 0},
        {{"/bin/sh", "-c", "trap '' INT" + exec_the_rest}, SIGHUP, 130},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before.back());
        const Folder folder;
        std::vector<std::string> args = c.before;
        for (const char* arg : {TRAILS_BINARY, "--headless", "--log", "-"}) args.emplace_back(arg);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        Child child = program(args, folder / "err");
        child.stdout_fd = ends[1];
        Job trails(child);
        close(ends[1]);
        // The run log's first line shows the program under way (and held by this pipe).
        std::string log;
        char block[4096];
        while (log.find('\n') == std::string::npos) {
            const ssize_t got = read(ends[0], block, sizeof block);
            ASSERT_GT(got, 0) << trails.errors();
            log.append(block, static_cast<size_t>(got));
        }
        kill(trails.pid(), c.signal);
        for (ssize_t got; (got = read(ends[0], block, sizeof block)) > 0;) log.append(block, static_cast<size_t>(got));
        close(ends[0]);
        EXPECT_EQ(trails.wait(), c.status) << trails.errors();
        EXPECT_EQ(log.find(R"("event":"exit")") != std::string::npos, c.status == 0);
    }
}

// The program blocked writing to descriptor fd (a pipe that is full).
bool writing_to(pid_t pid, int fd) {
    const std::string call = read_file("/proc/" + std::to_string(pid) + "/syscall");
    return call.starts_with(std::to_string(SYS_write) + " 0x" + std::to_string(fd) + " ");
}

// A pipe of one page, already full: a program that writes to its write end is held there.
bool fill_pipe(int ends[2]) {
    if (pipe(ends) != 0 || fcntl(ends[1], F_SETPIPE_SZ, 4096) < 0) return false;
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    const std::string page(4096, 'x');
    while (write(ends[1], page.data(), page.size()) > 0) {}
    fcntl(ends[1], F_SETFL, 0);
    return true;
}

// Every signal whose default ends the process, that can be caught, and that the parent
// did not leave ignored: a stop (SIGQUIT as SIGINT) ends the run with status 130 and its
// captures complete; any other ends it by the signal itself (the shell sees 128 + N)
// with every temporary file and the encoder gone and a file that was there before as it
// was. Each lands while the options are checked (their error held by a full pipe), at
// the start (held at a named pipe no reader opens, the log's temporary file made) and
// mid-run (the video's encoder writing). The faults (SIGSEGV and the like) are not
// requests, and are left to their default.
TEST(HostSignals, EverySignalThatEndsARunLeavesOnlyCompleteFiles) {
    enum class Moment { checking_options, held_at_start, mid_run };
    struct Case {
        int signal;
        bool stops;
    };
    const std::vector<Case> cases{{SIGQUIT, true},    {SIGTERM, true},  {SIGUSR1, false}, {SIGUSR2, false},
                                  {SIGVTALRM, false}, {SIGPROF, false}, {SIGTRAP, false}, {SIGABRT, false},
                                  {SIGSYS, false},    {SIGALRM, false}, {SIGXCPU, false}, {SIGRTMIN + 2, false}};
    for (const Case c : cases) {
        for (const Moment moment : {Moment::checking_options, Moment::held_at_start, Moment::mid_run}) {
            const char* moments[] = {"while the options are checked", "at the start", "mid-run"};
            SCOPED_TRACE(std::string(sigabbrev_np(c.signal) ? sigabbrev_np(c.signal) : "RT") + " " +
                         moments[static_cast<int>(moment)]);
            const Folder folder;
            std::ofstream(folder / "a.wav") << "old";
            // Without a core dump, which the signals that make one would leave.
            std::vector<std::string> args{"/bin/sh", "-c", "ulimit -c 0; exec \"$0\" \"$@\"", TRAILS_BINARY};
            const std::vector<std::string> captures =
                moment == Moment::checking_options ? std::vector<std::string>{"--memory", "lots"}
                : moment == Moment::held_at_start
                    ? std::vector<std::string>{"--headless", "--log", folder / "a.jsonl", "--wav", folder / "fifo"}
                    : std::vector<std::string>{"--headless",     "--log",   folder / "a.jsonl", "--wav",
                                               folder / "a.wav", "--video", folder / "a.mp4"};
            args.insert(args.end(), captures.begin(), captures.end());
            Child child = program(args, folder / "err");
            int full_pipe[2] = {-1, -1};
            if (moment == Moment::checking_options) {
                ASSERT_TRUE(fill_pipe(full_pipe));
                child.stdout_fd = full_pipe[1];
                child.stderr_to_stdout = true;
            }
            const Descriptor read_end{full_pipe[0]}, write_end{full_pipe[1]};
            if (moment == Moment::held_at_start) {
                ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
            }
            Job trails(child);
            ASSERT_TRUE(trails.started());
            const bool under_way = wait_until(
                [&] {
                    switch (moment) {
                        case Moment::checking_options: return writing_to(trails.pid(), STDERR_FILENO);
                        case Moment::held_at_start: return temporary_made_for(folder.path, "a.jsonl");
                        default: return test_support::capture_bytes_so_far(folder / "a.mp4") > 0;
                    }
                },
                60s);
            ASSERT_TRUE(under_way) << trails.errors();
            kill(trails.pid(), c.signal);

            ASSERT_TRUE(wait_until([&] { return trails.ended(); }, 30s)) << "the signal did not end the run";
            EXPECT_EQ(trails.wait(), c.stops ? 130 : 128 + c.signal) << trails.errors();
            EXPECT_FALSE(trails.group_left()) << "the encoder outlived the program";
            EXPECT_EQ(temporary_files(folder.path), std::vector<std::string>{});
            const bool complete = c.stops && moment == Moment::mid_run;
            EXPECT_EQ(std::filesystem::exists(folder / "a.jsonl"), complete);
            EXPECT_EQ(std::filesystem::exists(folder / "a.mp4"), complete);
            if (complete) {
                EXPECT_TRUE(log_is_whole(folder / "a.jsonl"));
                EXPECT_TRUE(video_is_whole(folder / "a.mp4"));
                EXPECT_TRUE(test_support::read_wav(folder / "a.wav"));
            } else {
                EXPECT_EQ(read_file(folder / "a.wav"), "old");
            }
        }
    }
}

// A file size limit (ulimit -f) is a write error like a full disk, and a working folder
// removed before the run is a failure like any other: one line, status 1, and no
// temporary file left.
TEST(HostLimits, AFileSizeLimitOrAFolderGoneEndsTheRunInOneLineWithNoTemporaryFileLeft) {
    struct Case {
        std::string command;  // in the test's folder; "@INTRO" and "@TRAILS" stand for the programs
        std::string said;
    };
    const std::vector<Case> cases{
        {"ulimit -f 100; exec @INTRO --headless --wav x.wav --log x.jsonl",
         "could not write --wav file 'x.wav': File too large"},
        {"mkdir gone && cd gone && rmdir ../gone && exec @TRAILS --headless --log x.jsonl",
         "cannot write --log file 'x.jsonl': No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Folder folder;
        std::ofstream(folder / "x.wav") << "old";
        std::string command = c.command;
        for (const auto& [name, binary] : {std::pair{"@INTRO", INTRO_BINARY}, {"@TRAILS", TRAILS_BINARY}})
            if (const auto at = command.find(name); at != std::string::npos)
                command.replace(at, std::strlen(name), binary);
        Child shell({"/bin/sh", "-c", command});
        shell.folder = folder.path;
        const auto failed = test_support::run(shell);
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_NE(failed.err.find(c.said), std::string::npos) << failed.err;
        const std::string name = command.find(INTRO_BINARY) != std::string::npos ? "intro" : "trails";
        EXPECT_EQ(test_support::line_not_headed(failed.err, name), "");
        EXPECT_EQ(temporary_files(folder.path), std::vector<std::string>{});
        EXPECT_EQ(read_file(folder / "x.wav"), "old");
    }
}

// With too little address space for the host (ulimit -v), at whatever point the
// allocation fails, the run ends in one line with status 1 and leaves no temporary file,
// never by an uncaught exception. The smallest limit the program loads under is found
// first, and the limits just above it are each tried, on trails short of memory, which
// ends at once with its captures complete (ffmpeg is left out: under such limits it
// can hang on its own). A library's start-up code that crashes before the program's
// own starts (nothing said, no file made) is no run of the program.
TEST(HostLimits, TooLittleAddressSpaceEndsTheRunInOneLineWithNoTemporaryFileLeft) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers reserve more address space than any of these limits";
#endif
    struct Ran {
        test_support::Finished finished;
        std::vector<std::string> files;  // what it left in its folder
        bool reached_the_program = false;
    };
    auto run_within = [](long kibibytes) {
        const Folder folder;
        Child shell({"/bin/sh", "-c", "ulimit -v " + std::to_string(kibibytes) + "; exec \"$0\" \"$@\"", TRAILS_BINARY,
                     "--headless", "--memory", "100000", "--log", folder / "x.jsonl", "--wav", folder / "x.wav",
                     "--dro", folder / "x.dro"});
        Ran ran{test_support::run(shell), {}, false};
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            ran.files.push_back(entry.path().filename().string());
        constexpr int not_loaded = 127;  // the dynamic loader's own failure
        const bool crashed_silently = ran.finished.status > 128 && ran.finished.err.empty() && ran.files.empty();
        ran.reached_the_program = ran.finished.status != not_loaded && !crashed_silently;
        return ran;
    };
    long too_small = 1024, enough = 1 << 20;
    if (!run_within(enough).reached_the_program) GTEST_SKIP() << "the program does not load within 1 GiB";
    while (enough - too_small > 64) {
        const long middle = (too_small + enough) / 2;
        (run_within(middle).reached_the_program ? enough : too_small) = middle;
    }
    for (long kibibytes = enough; kibibytes < enough + 4096; kibibytes += 128) {
        SCOPED_TRACE(kibibytes);
        const Ran ran = run_within(kibibytes);
        if (!ran.reached_the_program) continue;
        EXPECT_TRUE(ran.finished.status == 203 || ran.finished.status == 1)
            << ran.finished.status << ": " << ran.finished.err;
        EXPECT_EQ(test_support::line_not_headed(ran.finished.err, "trails"), "");
        for (const auto& name : ran.files) EXPECT_FALSE(name.ends_with(".part")) << name;
    }
}

// trails out of memory prints its failure line to standard output; with no reader left
// on that pipe the line is lost, said on stderr, and the run log is still complete.
TEST(HostSignals, AStandardOutputWithNoReaderLosesOnlyTheConsoleText) {
    const Folder folder;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    Child trails_child =
        program({TRAILS_BINARY, "--headless", "--memory", "100000", "--log", folder / "r.jsonl"}, folder / "err");
    trails_child.stdout_fd = ends[1];
    Job trails(trails_child);
    close(ends[1]);
    EXPECT_EQ(trails.wait(), 1);
    EXPECT_NE(trails.errors().find("standard output"), std::string::npos) << trails.errors();
    ASSERT_TRUE(log_is_whole(folder / "r.jsonl"));
    const std::string log = read_file(folder / "r.jsonl");
    EXPECT_NE(log.find(R"("event":"exit","t":0.000000000000,"code":203)"), std::string::npos) << log;
}

// The lines a run says on stderr about what it did not do ("@" stands for the test's
// folder).
TEST(HostMessages, WarningsAndTheLastLineSayWhatARunLeftOut) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;  // on stderr
        std::string not_said;
    };
    const std::vector<Case> cases{
        {{"--headless"},
         0,
         "nothing was recorded: a headless run keeps only what a capture writes (--log FILE, --png N:FILE, --wav FILE, "
         "--dro FILE, --video FILE; see " FLAG_BINARY " --help)",
         "warning"},
        {{"--headless", "--memory", "lots"}, 2, "'lots' is not a number", "nothing was recorded"},
        {{"--headless", "trails"}, 2, "'trails' came after the options: the program's name comes first", "expected"},
        {{"--headless", "stray"}, 2, "unexpected argument 'stray'", "name comes first"},
        {{"--headless", "--scale", "2", "--exit-at-end"}, 0, "ignoring --scale --exit-at-end", "--fullscreen"},
        {{"--headless", "--press", "700:0x01", "--press", "701:0x81"},
         0,
         "--press 701:0x81 was never made",
         "--press 700"},
        {{"--headless", "--png", "9:@x.png", "--png", "701:@y.png"}, 1, "before refresh 701", "nothing was recorded"},
    };
    const Folder folder;
    for (const auto& c : cases) {
        std::vector<std::string> args{FLAG_BINARY};
        for (std::string arg : c.args) {
            if (const auto at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, folder.path + "/");
            args.push_back(arg);
        }
        Job flag(program(args, folder / "err"));
        EXPECT_EQ(flag.wait(), c.status) << c.args.back();
        const std::string err = flag.errors();
        EXPECT_NE(err.find(c.said), std::string::npos) << c.args.back() << ": " << err;
        EXPECT_EQ(err.find(c.not_said), std::string::npos) << c.args.back() << ": " << err;
    }
}

// A command line the option library would take wrongly, or answer in words of its own, is
// refused with status 2 in one line that says what to write, before anything is
// recorded; a file's name in a message is quoted as the shell quotes it, so that the
// message stays one line and no escape sequence reaches the terminal ("@" stands for the
// test's folder, where the program runs).
TEST(HostMessages, MisusedOptionsAndOddFileNamesAreSaidInOneLineThatSaysWhatToWrite) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
        std::string launcher;  // PC_LAUNCHER, as run.sh sets it
    };
    const std::vector<Case> cases{
        {{"-headless", "--log", "@z.jsonl"}, 2, "'-headless' is not an option: did you mean --headless?", ""},
        {{"-help"}, 2, "'-help' is not an option: did you mean --help? (see " FLAG_BINARY " --help)", ""},
        {{"--log", "--headless"},
         2,
         "--log needs a file name; to name a file that starts with a dash, write ./--headless",
         ""},
        {{"--headless", "--log", "@a", "--log", "@b"}, 2, "--log is given 2 times: give it once", ""},
        {{"--opl", "x"}, 2, "--opl: there is no core 'x': use nuked (default) or ym3812", ""},
        {{"--scale", "x"}, 2, "(see ./run.sh flag --help)", "./run.sh"},
        {{"--headless", "--log", "@gone/\n\x1b[31mred.jsonl"},
         1,
         "cannot write --log file $'@gone/\\n\\e[31mred.jsonl': No such file or directory",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Folder folder;
        std::vector<std::string> args{FLAG_BINARY};
        for (const auto& arg : in_folder(c.args, folder)) args.push_back(arg);
        Child child(args);
        child.folder = folder.path;
        if (!c.launcher.empty()) child.set = {{"PC_LAUNCHER", c.launcher}};
        const auto ran = test_support::run(child);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        EXPECT_NE(ran.err.find(in_folder({c.said}, folder)[0]), std::string::npos) << ran.err;
        EXPECT_EQ(std::count(ran.err.begin(), ran.err.end(), '\n'), 1) << ran.err;
        EXPECT_EQ(ran.err.find('\x1b'), std::string::npos) << ran.err;
        EXPECT_EQ(ran.out, "") << "the help, or the program's text";
        EXPECT_TRUE(std::filesystem::is_empty(folder.path)) << std::filesystem::directory_iterator(folder.path)->path();
    }
}

// --help says what a new user needs: the defaults, that CODE is hex, the exit statuses
// and the recording a run makes of itself; only intro promises sound.
TEST(HostMessages, HelpGivesTheDefaultsTheExitStatusesAndSoundOnlyForIntro) {
    for (const auto& [binary, sound] : {std::pair{INTRO_BINARY, true}, {FLAG_BINARY, false}, {TRAILS_BINARY, false}}) {
        const auto help = test_support::run_program(binary, {"--help"}, false);
        EXPECT_EQ(help.exit_status, 0);
        for (const char* said :
             {"589824", "1280x960", "nuked (default)", "hexadecimal", "0x01", "-N.mp4", "130", "F10", "-N.png"})
            EXPECT_NE(help.standard_output.find(said), std::string::npos) << binary << ": " << said;
        EXPECT_EQ(help.standard_output.find('{'), std::string::npos) << "the option library's own words";
        EXPECT_EQ(help.standard_output.find("a window with sound") != std::string::npos, sound) << binary;
    }
}

// run.sh refuses, in its own words, what it cannot run, before it builds anything: an
// unknown program, and for web anything but a program to open and a port.
TEST(RunScript, WhatItCannotRunIsToldBeforeAnythingIsBuilt) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"flags"}, "no program 'flags': name intro, flag or trails"},
        {{"web", "abc"}, "web takes a program to open (intro, flag or trails) and a port"},
        {{"web", "flag", "trails"}, "not 'trails'"},
        {{"web", "8080", "65536"}, "not '65536'"},
    };
    for (const auto& [args, said] : cases) {
        const auto run = test_support::run_program(SOURCE_DIR "/run.sh", args, false);
        EXPECT_EQ(run.exit_status, 2) << args.back();
        EXPECT_NE(run.standard_error.find(said), std::string::npos) << run.standard_error;
        EXPECT_EQ(run.standard_output, "");
    }
}

}  // namespace
