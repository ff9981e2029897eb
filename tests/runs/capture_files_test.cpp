// What a capture does with the path it is given: a file that was there stays until the
// run really replaces it, devices and pipes are written in place and never removed,
// and standard output takes a WAV, DRO or MP4 as a stream. Every device and pipe here
// is the test's own, made in its folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/sanitized.h"
#include "tests/support/sound_analysis.h"

namespace {

using test_support::read_bytes;
using test_support::read_le;

std::string text_of(const std::string& path) { return test_support::read_file(path); }

class CaptureFiles : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs a shell command (for its pipes and redirections) in the test's folder.
    test_support::Finished sh(const std::string& command) const {
        test_support::Child child({"/bin/sh", "-c", command});
        child.folder = dir;
        return test_support::run(child);
    }
    int shell(const std::string& command) const { return sh(command).status; }
    bool kind_is(const std::string& name, mode_t kind) const {
        struct stat info {};
        return lstat((dir + "/" + name).c_str(), &info) == 0 && (info.st_mode & S_IFMT) == kind;
    }
    // A character device node of the test's own: needs root, as mknod does.
    bool make_device(const std::string& name, unsigned major_number, unsigned minor_number) const {
        return mknod((dir + "/" + name).c_str(), S_IFCHR | 0666, makedev(major_number, minor_number)) == 0;
    }

    std::string dir = test_support::make_temp_dir();
};

const std::string flag = std::string(FLAG_BINARY) + " --headless";
const std::string intro = std::string(INTRO_BINARY) + " --headless";
const std::string trails = std::string(TRAILS_BINARY) + " --headless";

std::string flag_with(const std::string& args) { return flag + " " + args; }

// Every line of the text is a run log record (no console text or message among them).
bool only_log_records(const std::string& text) {
    size_t lines = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1, ++lines)
        if (text.compare(at, 9, "{\"event\":") != 0) return false;
    return lines > 0 && text.back() == '\n';
}

// The test's own open descriptors past standard error (a child must not keep them where
// it may open only a few).
std::vector<int> descriptors_above_standard() {
    std::vector<int> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        fds.push_back(std::stoi(entry.path().filename().string()));
    std::erase_if(fds, [](int fd) { return fd <= 2 || fcntl(fd, F_GETFD) < 0; });  // the listing's own is closed
    return fds;
}

std::string repeated(const std::string& part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

TEST_F(CaptureFiles, AFailedOrUnstartedRunLeavesEveryFileAndDeviceAsItWas) {
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_TRUE(make_device("full", 1, 7));  // writes fail with "no space left"
        ASSERT_TRUE(make_device("null", 1, 3));
    }
    struct Case {
        std::string args;
        bool needs_devices;
    };
    // Each case ends with status 1: a capture that cannot be opened stops the run before
    // it starts, and one that fails at the end fails the run.
    const std::vector<Case> cases{
        {"--log keep.log --wav none/x.wav", false},
        {"--png 9999:keep.png", false},
        {"--wav keep.wav --video none/x.mp4", false},
        {"--log keep.log --png 5:keep.png --dro none/x.dro", false},
        {"--wav full", true},
        {"--log full", true},
        {"--png 9999:null", true},
        {"--log null --wav none/x.wav", true},
    };
    for (const auto& c : cases) {
        if (c.needs_devices && !root) continue;
        for (const char* name : {"keep.log", "keep.png", "keep.wav"}) {
            std::FILE* file = std::fopen((dir + "/" + name).c_str(), "w");
            std::fputs("kept", file);
            std::fclose(file);
        }
        EXPECT_EQ(shell(flag + " " + c.args), 1) << c.args;
        for (const char* name : {"keep.log", "keep.png", "keep.wav"})
            EXPECT_EQ(text_of(dir + "/" + name), "kept") << c.args;
        if (root) {
            EXPECT_TRUE(kind_is("full", S_IFCHR) && kind_is("null", S_IFCHR)) << c.args;
        }
        // Nothing half-written is left: no temporary file beside the targets.
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string().front(), '.') << c.args << ": " << entry.path();
    }
    if (!root) GTEST_SKIP() << "the device cases need root (mknod)";
}

TEST_F(CaptureFiles, AnExistingFileIsReplacedOnlyByAFinishedCapture) {
    ASSERT_EQ(shell("echo kept > old.log && chmod 640 old.log && ln -s old.log link.log"), 0);
    ASSERT_EQ(shell(flag + " --log link.log"), 0);
    EXPECT_NE(text_of(dir + "/old.log"), "kept\n");
    EXPECT_NE(text_of(dir + "/old.log").find("\"event\":\"exit\""), std::string::npos);
    EXPECT_TRUE(kind_is("link.log", S_IFLNK));  // written through the link, not over it
    EXPECT_EQ(std::filesystem::status(dir + "/old.log").permissions(), std::filesystem::perms::owner_read |
                                                                           std::filesystem::perms::owner_write |
                                                                           std::filesystem::perms::group_read);
}

TEST_F(CaptureFiles, PipesAndStandardOutputTakeTheSameCapturesAsStreams) {
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0666), 0);
    ASSERT_EQ(shell(intro + " --log run.jsonl --wav file.wav --dro file.dro"), 0);
    ASSERT_EQ(shell(intro + " --wav - | cat > piped.wav"), 0);
    // "out" names the program's own standard output, as /dev/stdout does.
    ASSERT_EQ(shell("ln -s /proc/self/fd/1 out && " + intro + " --dro out > piped.dro"), 0);
    // The shell waits for the reader, so its file is whole when the shell ends.
    ASSERT_EQ(shell("cat fifo > fifo.jsonl & " + intro + " --log fifo && wait $!"), 0);
    EXPECT_EQ(read_bytes(dir + "/piped.dro"), read_bytes(dir + "/file.dro"));
    // The WAV on a pipe: the samples of the file, the lengths of a stream not known yet.
    auto piped = read_bytes(dir + "/piped.wav"), file = read_bytes(dir + "/file.wav");
    ASSERT_EQ(piped.size(), file.size());
    EXPECT_EQ(read_le(piped, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(read_le(piped, 40, 4), 0xFFFFFFFFu);
    for (size_t at : {4, 40}) std::copy(file.begin() + at, file.begin() + at + 4, piped.begin() + at);
    EXPECT_EQ(piped, file);
    EXPECT_TRUE(kind_is("fifo", S_IFIFO) && kind_is("out", S_IFLNK));
    EXPECT_EQ(read_bytes(dir + "/fifo.jsonl"), read_bytes(dir + "/run.jsonl"));
    // A capture on standard output moves the program's console lines to stderr.
    const auto oom = sh(std::string(TRAILS_BINARY) + " --headless --memory 100000 --log - > oom.jsonl");
    ASSERT_EQ(oom.status, 203);
    EXPECT_EQ(text_of(dir + "/oom.jsonl").find("Runtime error"), std::string::npos);
    EXPECT_NE(oom.err.find("Runtime error 203"), std::string::npos);
    // An MP4 on a pipe is fragmented: it plays with no index at its end.
    ASSERT_EQ(shell(flag + " --video - | cat > piped.mp4"), 0);
    ASSERT_EQ(shell("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 piped.mp4 > probed.txt"), 0);
    EXPECT_EQ(text_of(dir + "/probed.txt"), "h264\naac\n");
}

// A picture's file is open only while its refresh is written, so a run may ask for more
// pictures than it may open files; a pipe is held open from the start and written in place.
TEST_F(CaptureFiles, MorePicturesThanOpenFilesAreAllWritten) {
    constexpr int pictures = 1100;
    test_support::Child child({TRAILS_BINARY, "--headless"});
    for (int n = 1; n <= pictures; ++n)
        child.argv.insert(child.argv.end(), {"--png", std::to_string(n) + ":" + std::to_string(n) + ".png"});
    child.folder = dir;
    child.open_files_limit = 1024;
    const auto run = test_support::run(child);
    ASSERT_EQ(run.status, 0) << run.err;
    int written = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        written += text_of(entry.path()).starts_with("\x89PNG\r\n\x1a\n") ? 1 : 0;
    EXPECT_EQ(written, pictures);

    ASSERT_EQ(shell(flag + " --png 300:flag.png"), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0666), 0);
    ASSERT_EQ(shell("cat fifo > fifo.png & " + flag + " --png 300:fifo && wait $!"), 0);
    EXPECT_EQ(read_bytes(dir + "/fifo.png"), read_bytes(dir + "/flag.png"));
}

// With standard output or error closed, the first file the run opens would get its number
// and with it the console text or a warning; standard output named as a capture is then
// an error, said as what it is (closed, or open only for reading), and a link to it
// ("out", the test's own /dev/stdout) is never replaced.
TEST_F(CaptureFiles, ClosedStandardDescriptorsNeverBecomeACaptureFile) {
    ASSERT_EQ(shell("ln -s /proc/self/fd/1 out && echo text > in.txt"), 0);
    struct Case {
        std::string command;
        int status;
        const char* log;                                 // a run log that must hold nothing but records, or null
        const char* said = "standard output is closed";  // where there is none
    };
    const std::vector<Case> cases{
        // The console text (trails's run-time error) is lost, and said so on stderr.
        {trails + " --memory 100000 --log x.jsonl >&-", 1, "x.jsonl"},
        {trails + " --memory 100000 --log x.jsonl --png 5:x.png <&- >&- 2>&-", 1, "x.jsonl"},
        // The warning of a press never made, written while the log is still open.
        {flag + " --log x.jsonl --press 99999:0x01 2>&-", 0, "x.jsonl"},
        {flag + " --log - >&-", 1, nullptr},
        {flag + " --log out >&-", 1, nullptr},
        {flag + " --wav out --log x.jsonl >&-", 1, nullptr},
        {flag + " --log - 1< in.txt", 1, nullptr, "standard output is open only for reading"},
    };
    for (const auto& c : cases) {
        const auto run = sh(c.command);
        EXPECT_EQ(run.status, c.status) << c.command << "\n" << run.err;
        if (c.log) {
            EXPECT_TRUE(only_log_records(text_of(dir + "/" + c.log))) << c.command;
        } else {
            EXPECT_NE(run.err.find(c.said), std::string::npos) << c.command << "\n" << run.err;
        }
        EXPECT_TRUE(kind_is("out", S_IFLNK)) << c.command;
        std::filesystem::remove(dir + "/x.jsonl");
    }
}

// A link is written through to the file it names, also where that file does not exist
// yet, through a chain of links and from another folder; nothing is made in /dev.
TEST_F(CaptureFiles, ALinkIsWrittenThroughToItsTargetEvenWhereItDangles) {
    struct Case {
        std::string setup;
        std::string link;
        std::string target;
    };
    const std::vector<Case> cases{
        {"ln -s new.log dangling.log", "dangling.log", "new.log"},
        {"ln -s middle.log first.log && ln -s last.log middle.log", "first.log", "last.log"},
        {"mkdir sub && ln -s sub/inner.log into.log", "into.log", "sub/inner.log"},
        {"mkdir other && ln -s ../up.log other/up.log", "other/up.log", "up.log"},
        {"echo old > kept.log && ln -s \"$PWD/kept.log\" absolute.log", "absolute.log", "kept.log"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(shell(c.setup), 0) << c.setup;
        const auto run = sh(flag + " --log " + c.link);
        EXPECT_EQ(run.status, 0) << c.setup << "\n" << run.err;
        EXPECT_TRUE(kind_is(c.link, S_IFLNK)) << c.setup;
        EXPECT_TRUE(kind_is(c.target, S_IFREG)) << c.setup;
        EXPECT_TRUE(only_log_records(text_of(dir + "/" + c.target))) << c.setup;
    }
    // Two names of one file not made yet, the link and its target, are one file.
    EXPECT_EQ(shell("ln -s later.log soon.log && " + flag + " --log soon.log --wav later.log"), 2);
    // A name of this test's own, removed again should a faulty run have made it.
    const std::string in_dev = "/dev/capture-test-" + std::to_string(getpid()) + ".log";
    for (const std::string& name : {in_dev, std::string("/proc/self/capture-test.log")}) {
        const auto run = sh(flag_with("--log " + name));
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_FALSE(std::filesystem::exists(name)) << name;
    }
    std::filesystem::remove(in_dev);
}

// Standard output redirected to a file that others write after (or before) the capture:
// a WAV's header, completed at the end, goes to the capture's own start and the file's
// offset is left where the capture ended.
TEST_F(CaptureFiles, AWavOnAFileSharedWithOtherWritersEndsWhereItsSamplesEnd) {
    ASSERT_EQ(shell(flag + " --wav alone.wav"), 0);
    const std::string wav = text_of(dir + "/alone.wav");
    auto streamed = wav;  // the lengths of a stream, where the header cannot be gone back to
    for (size_t at : {4, 40}) streamed.replace(at, 4, "\xFF\xFF\xFF\xFF");
    struct Case {
        std::string command;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"{ " + flag + " --wav -; echo TAIL; } > f.bin", wav + "TAIL\n"},
        {"{ echo HEAD; " + flag + " --wav -; } > f.bin", "HEAD\n" + wav},
        {"{ " + flag + " --wav -; " + flag + " --wav -; } > f.bin", wav + wav},
        {"echo HEAD > f.bin && " + flag + " --wav - >> f.bin && echo TAIL >> f.bin", "HEAD\n" + streamed + "TAIL\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(shell(c.command), 0) << c.command;
        EXPECT_TRUE(text_of(dir + "/f.bin") == c.expected) << c.command;
    }
}

// A name as long as the folder takes has a temporary file that fits beside it.
TEST_F(CaptureFiles, NamesAsLongAsTheFolderTakesAreWritten) {
    struct statvfs folder {};
    ASSERT_EQ(statvfs(dir.c_str(), &folder), 0);
    const size_t longest = folder.f_namemax;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"--log ", repeated("l", longest)},
        {"--log ", repeated("l", longest - 12)},
        {"--wav ", repeated("w", longest - 1)},
        {"--png 300:", repeated("p", longest - 16)},
        {"--dro ", repeated("\xC3\xA9", longest / 2)},  // é, cut short only at a character's start
    };
    for (const auto& [option, name] : cases) {
        const auto run = sh(flag_with(option + name));
        EXPECT_EQ(run.status, 0) << option << " " << name.size() << "\n" << run.err;
        EXPECT_TRUE(std::filesystem::is_regular_file(dir + "/" + name)) << option << " " << name.size();
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_NE(entry.path().filename().string().front(), '.') << name.size();
        std::filesystem::remove(dir + "/" + name);
    }
    const auto too_long = sh(flag + " --log " + repeated("x", longest + 1));
    EXPECT_EQ(too_long.status, 1);
    EXPECT_NE(too_long.err.find("File name too long"), std::string::npos) << too_long.err;
    EXPECT_EQ(too_long.err.find("temporary"), std::string::npos) << too_long.err;
}

// A working folder deeper than a path can name (PATH_MAX) takes relative names as any
// other does, the shell writing there too: each capture is made beside its folder, never
// through a path joined from the root. The run and its checks go in one shell command,
// which makes the folders one step at a time and removes them at its end.
TEST_F(CaptureFiles, AWorkingFolderDeeperThanAPathCanNameTakesRelativeNames) {
    const std::string step(200, 'd');
    struct Case {
        std::string run;       // in the deep folder, which holds old.wav, link.wav -> old.wav and sub/
        std::string expected;  // what the checks after it print
    };
    const std::vector<Case> cases{
        {flag + " --log x.jsonl --wav link.wav --dro sub/x.dro --png 300:x.png --video x.mp4",
         "0\nlink.wav old.wav sub x.jsonl x.mp4 x.png \nx.dro \nRIFF\n{\"event\":\"exit\"\n"},
        // No display and no capture: the run records itself to flag-1.mp4 there.
        {"env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(FLAG_BINARY) + " 2> /dev/null",
         "0\nflag-1.mp4 link.wav old.wav sub \n\nold\n\n"},
    };
    const std::string into_the_deep_folder =
        "top=$PWD && i=0 && while [ $i -lt 41 ]; do mkdir " + step + " && cd -P " + step +
        " || exit 1; i=$((i + 1)); done && [ ${#PWD} -gt 8000 ] && mkdir sub && echo old > old.wav && "
        "ln -s old.wav link.wav && { ";
    const std::string checks_and_removal =
        "; echo $?; echo $(ls -A) ''; echo $(ls -A sub) ''; head -c 4 old.wav; echo; "
        "tail -n 1 x.jsonl 2> /dev/null | cut -c 1-15; cd \"$top\" && rm -rf " +
        step + "; }";
    for (const auto& c : cases) {
        std::string command = into_the_deep_folder;
        command += c.run;
        command += checks_and_removal;
        const auto run = sh(command);
        EXPECT_EQ(run.status, 0) << c.run << "\n" << run.err;
        EXPECT_EQ(run.out, c.expected) << c.run << "\n" << run.err;
    }
}

// Each failure says the reason the system gave, never a guess at another.
TEST_F(CaptureFiles, AFailureSaysTheReasonTheSystemGave) {
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_TRUE(make_device("full", 1, 7));
    }
    struct Case {
        std::string command;
        std::string said;
        bool needs_devices;
    };
    const std::vector<Case> cases{
        {flag + " --wav - | head -c 1 > /dev/null", "could not write --wav file '-': Broken pipe", false},
        {trails + " --memory 100000 | true", "standard output could not be written: Broken pipe", false},
        {flag + " --log none/x.jsonl", "'none/x.jsonl': No such file or directory", false},
        {flag + " --wav - > full", "could not write --wav file '-': No space left on device", true},
        {flag + " --log full", "could not write --log file 'full': No space left on device", true},
        // The console text lost, to a full disk or a size limit, standard output a file
        // that already holds as much as the limit lets it.
        {trails + " --memory 100000 > full", "standard output could not be written: No space left on device", true},
        {"head -c 512 /dev/zero > out.txt && ulimit -f 1 && " + trails + " --memory 100000 >> out.txt",
         "standard output could not be written: File too large", false},
    };
    for (const auto& c : cases) {
        if (c.needs_devices && !root) continue;
        const auto run = sh(c.command);
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.command << "\n" << run.err;
        for (const char* guess : {"?)", "its folder must take"})
            EXPECT_EQ(run.err.find(guess), std::string::npos) << c.command << "\n" << run.err;
    }
    // Descriptors for 0, 1, 2 and one capture: the second capture's temporary file is
    // refused for the limit, not for its folder. (The sanitizers' own checks need free
    // descriptors, and report a false fault where none is left.)
    if (test_support::sanitized_build) GTEST_SKIP() << "an instrumented program cannot run with no descriptor free";
    test_support::Child child({FLAG_BINARY, "--headless", "--log", "x.jsonl", "--wav", "x.wav"});
    child.folder = dir;
    child.close_in_child = descriptors_above_standard();
    child.open_files_limit = 4;
    const auto limited = test_support::run(child);
    EXPECT_EQ(limited.status, 1);
    EXPECT_NE(limited.err.find("'x.wav': Too many open files (raise"), std::string::npos) << limited.err;
    EXPECT_EQ(limited.err.find("its folder"), std::string::npos) << limited.err;
    if (!root) GTEST_SKIP() << "the device cases need root (mknod)";
}

// A capture on the file standard error goes to would take the run's messages with it
// (a file replaced under them, a pipe mixed into): refused before anything runs. A
// terminal or another device loses nothing.
TEST_F(CaptureFiles, ACaptureOnStandardErrorsFileIsRefused) {
    struct Case {
        std::string command;
        int status;
    };
    const std::vector<Case> cases{
        {flag + " --log /dev/stderr 2> err.txt", 2},
        {flag + " --log err.txt 2> err.txt", 2},
        {flag + " --log - > err.txt 2>&1", 2},
        {"ln -s err.txt link.txt && " + flag + " --wav link.txt 2> err.txt", 2},
        {"mkfifo pipe; cat pipe > err.txt & " + flag + " --wav - > pipe 2>&1; s=$?; wait; exit $s", 2},
        {flag + " --log /dev/stderr 2> /dev/null", 0},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir + "/link.txt");
        EXPECT_EQ(shell(c.command), c.status) << c.command;
        if (c.status == 2) {
            EXPECT_NE(text_of(dir + "/err.txt").find("standard error"), std::string::npos) << c.command;
        }
    }
}

// A replaced file keeps its owner and group as well as its mode, where the run may give
// them (as root).
TEST_F(CaptureFiles, AReplacedFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs root";
    struct Case {
        uid_t owner;
        gid_t group;
        const char* mode;
    };
    const std::vector<Case> cases{{1234, 5678, "640"}, {0, 4321, "604"}, {4321, 0, "2775"}};
    for (const auto& c : cases) {
        const std::string path = dir + "/owned.wav";
        ASSERT_EQ(shell(std::string("echo old > owned.wav && chmod ") + c.mode + " owned.wav"), 0);
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        ASSERT_EQ(shell(flag + " --wav owned.wav"), 0);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode, before.st_mode) << c.mode;
    }
}

// A shell script: flag run as user in a folder "run" of its own, its log's temporary file
// made, held while it opens a named pipe for --wav; change is made then, and the run let go.
std::string run_held_at_a_pipe(const std::string& user, const std::string& change) {
    const std::string as_user = "setpriv --reuid " + user + " --regid " + user + " --clear-groups ";
    return "chmod 755 . && mkdir run && chown " + user + ":" + user + " run && mkfifo -m 666 gate && cd run && { " +
           as_user + flag + " --log x.log --wav ../gate & } && " +
           "until ls .x.log-*.part >/dev/null 2>&1; do sleep 0.01; done && " + change +
           " && cat ../gate > /dev/null; wait $!";
}

// The rename at the end refused: the temporary file is removed, and only where even that
// is refused (a folder made read-only during the run) does the message name it. The run
// is held while it opens a named pipe, its log's temporary file already made.
TEST_F(CaptureFiles, ARenameRefusedAtTheEndRemovesOrNamesTheTemporary) {
    if (geteuid() != 0) GTEST_SKIP() << "the run as another user needs root (setpriv)";
    struct Case {
        std::string as;      // the user the run is, and its folder's owner
        std::string change;  // made in the folder while the run waits
        std::string said;
        bool left;
    };
    const std::vector<Case> cases{
        {"0", "mkdir x.log && touch x.log/in", "in place: Is a directory", false},
        {"65534", "chmod a-w .", "in place: Permission denied; what was written is left in '" + dir + "/run/.x.log-",
         true},
    };
    for (const auto& c : cases) {
        const auto run = sh(run_held_at_a_pipe(c.as, c.change));
        EXPECT_EQ(run.status, 1) << c.change;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.change << "\n" << run.err;
        bool left = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/run"))
            left = left || entry.path().filename().string().ends_with(".part");
        EXPECT_EQ(left, c.left) << c.change;
        ASSERT_EQ(shell("chmod 755 run && rm -rf run gate"), 0);
    }
}

}  // namespace
