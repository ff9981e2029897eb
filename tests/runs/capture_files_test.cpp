// What a capture does with the path it is given: a file that was there stays until the
// run really replaces it, devices and pipes are written in place and never removed,
// and standard output takes a WAV, DRO or MP4 as a stream. Every device and pipe here
// is the test's own, made in its folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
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

}  // namespace
