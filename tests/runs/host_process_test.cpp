// The host as a process among others: stop signals sent to its whole process group, more
// of them while the captures are being finished, a standard output whose reader has gone,
// and the lines it says on stderr at the end of a run.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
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
        {{"--headless"}, 0, "nothing was recorded", "warning"},
        {{"--headless", "--memory", "lots"}, 2, "'lots' is not a number", "nothing was recorded"},
        {{"--headless", "trails"}, 2, "'trails' came after the options: the program's name comes first", "expected"},
        {{"--headless", "stray"}, 2, "The following argument was not expected: stray", "name comes first"},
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

// --help says what a new user needs: the defaults, that CODE is hex, the exit statuses
// and the recording a run makes of itself; only intro promises sound.
TEST(HostMessages, HelpGivesTheDefaultsTheExitStatusesAndSoundOnlyForIntro) {
    for (const auto& [binary, sound] : {std::pair{INTRO_BINARY, true}, {FLAG_BINARY, false}, {TRAILS_BINARY, false}}) {
        const auto help = test_support::run_program(binary, {"--help"}, false);
        EXPECT_EQ(help.exit_status, 0);
        for (const char* said : {"589824", "1280x960", "nuked (default)", "hexadecimal", "0x01", "-N.mp4", "130"})
            EXPECT_NE(help.standard_output.find(said), std::string::npos) << binary << ": " << said;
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
