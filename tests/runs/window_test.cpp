// The programs in a window, in real time, each test on an X server of its own (Xvfb on
// a free display), watched and driven with the standard X tools: a screenshot of flag's
// window, in a window and fullscreen with no window manager, Esc sent to intro during its
// flight with the sound played through SDL's disk audio driver, trails keeping real
// time and holding its last picture, paused, stepped and saved with the watcher's keys,
// and losing its display.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/capture/png_capture.h"
#include "platform/machine/default_palette.h"
#include "tests/support/program_run.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wait_until.h"

#if defined(__SANITIZE_ADDRESS__)
#define WINDOW_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WINDOW_TEST_SANITIZED 1
#endif
#endif

namespace {

// The system's display and sound libraries (D-Bus among them) leave allocations behind
// that LeakSanitizer would report as the program's; the headless runs check its own.
const std::string no_leak_check = "ASAN_OPTIONS=detect_leaks=0";

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using test_support::Child;
using test_support::read_file;
using test_support::read_run_log;
using test_support::wait_until;

size_t count_events(const std::vector<nlohmann::json>& log, const std::string& kind) {
    size_t count = 0;
    for (const auto& event : log) count += event.at("event") == kind;
    return count;
}

// A process started in a folder with the test's environment plus some variables, its
// output to a file there.
class Process {
public:
    // extra_env: NAME=value entries, in place of the test's own NAME.
    Process(const std::vector<std::string>& args, const std::vector<std::string>& extra_env, const std::string& dir)
        : output_(dir + "/" + std::filesystem::path(args[0]).filename().string() + ".out") {
        Child child(args);
        child.folder = dir;
        for (const auto& entry : extra_env)
            child.set[entry.substr(0, entry.find('='))] = entry.substr(entry.find('=') + 1);
        child.stdout_path = output_;
        child.stderr_to_stdout = true;
        pid_ = test_support::start(child);
    }
    ~Process() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    bool running() {
        if (pid_ <= 0) return false;
        if (!test_support::has_ended(pid_, status_)) return true;
        pid_ = -1;
        return false;
    }
    // Waits for the end; the exit status, or 128 + the signal.
    int wait() {
        if (pid_ > 0) {
            status_ = test_support::wait_for(pid_, &usage_);
            pid_ = -1;
        }
        return status_;
    }
    double cpu_seconds() const {
        auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        };
        return seconds(usage_.ru_utime) + seconds(usage_.ru_stime);
    }
    std::string output() const { return read_file(output_); }

private:
    std::string output_;
    pid_t pid_ = -1;
    int status_ = -1;
    rusage usage_{};
};

// The 320 × 200 picture that fills a 1280 × 960 screenshot, each source pixel 4 screen
// pixels wide and 4.8 high: sampled at the centre of every source pixel, as palette
// indices of the default palette. problem says why a screenshot is not such a picture.
struct ScreenPicture {
    std::vector<uint8_t> video;
    std::map<uint8_t, int> colours;  // how many pixels of each index
    std::string problem;
};

ScreenPicture full_screen_picture(const std::vector<uint8_t>& shot) {
    ScreenPicture picture;
    if (shot.empty()) return {{}, {}, "no screenshot"};
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &shot[(static_cast<size_t>(y) * 1280 + x) * 3];
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    };
    // Across, the enlargement is by exactly 4: no column is blended.
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; x += 4)
            for (int i = 1; i < 4; ++i)
                if (pixel(x + i, y) != pixel(x, y))
                    return {{}, {}, "blended at " + std::to_string(x + i) + "," + std::to_string(y)};
    std::map<uint32_t, uint8_t> index_of;
    const auto& palette = platform::pc::default_vga_palette();
    for (int i = 255; i >= 0; --i) {
        const auto& e = palette[static_cast<size_t>(i)];
        using platform::pc::widen_dac_level;
        index_of[uint32_t{widen_dac_level(e.red)} << 16 | uint32_t{widen_dac_level(e.green)} << 8 |
                 widen_dac_level(e.blue)] = static_cast<uint8_t>(i);
    }
    picture.video.resize(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint32_t rgb = pixel(x * 4 + 2, static_cast<int>((y + 0.5) * 4.8));
            if (!index_of.count(rgb))
                return {{}, {}, "no palette colour at " + std::to_string(x) + "," + std::to_string(y)};
            picture.video[static_cast<size_t>(y) * 320 + x] = index_of[rgb];
            ++picture.colours[index_of[rgb]];
        }
    return picture;
}

// The refresh of the run log whose video memory the picture is; 0 for none.
int64_t refresh_showing(const std::string& log, const std::vector<uint8_t>& video) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx", crc32(0, video.data(), static_cast<uInt>(video.size())));
    int64_t shown = 0;
    for (const auto& event : read_run_log(log))
        if (event.at("event") == "refresh" && event.value("video_crc32", "") == crc) shown = event.at("n");
    return shown;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.ready()) GTEST_SKIP() << "Xvfb could not be started (scripts/install-deps installs it)";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs an X tool to its end on the test's display; its output.
    std::string tool(const std::vector<std::string>& args) {
        Process process(args, {display.env()}, dir);
        process.wait();
        return process.output();
    }
    // Waits until a window of the program is on the display, or the program has ended;
    // its window id.
    std::string wait_for_window(const std::string& title, Process& program) {
        std::string window;
        wait_until(
            [&] {
                std::istringstream ids(tool({"xdotool", "search", "--name", "^" + title + "$"}));
                for (std::string id; std::getline(ids, id);)
                    if (!id.empty() && std::isdigit(static_cast<unsigned char>(id[0]))) window = id;
                return !window.empty() || !program.running();
            },
            120s);
        return window;
    }

    struct InWindow {
        std::unique_ptr<Process> program;
        std::string window;  // empty if none opened
    };
    // Starts a program on the display (its output in its own folder under the test's)
    // and waits for its window. Where the program reports that no display could be
    // opened, it is started again, three times in all: a server under load can refuse a
    // client that it takes a moment later.
    InWindow start_in_window(const std::vector<std::string>& args, std::vector<std::string> env,
                             const std::string& folder) {
        env.push_back(display.env());
        env.push_back(no_leak_check);
        const std::string program_dir = dir + "/" + folder;
        std::filesystem::create_directories(program_dir);
        InWindow started;
        for (int attempt = 0; attempt < 3; ++attempt) {
            started.program = std::make_unique<Process>(args, env, program_dir);
            const std::string title = std::filesystem::path(args[0]).filename().string();
            started.window = wait_for_window(title, *started.program);
            if (!started.window.empty() ||
                started.program->output().find("no display could be opened") == std::string::npos)
                break;
            started.program->wait();
        }
        return started;
    }
    void press(const std::string& window, const std::string& key) {
        tool({"xdotool", "windowfocus", "--sync", window, "key", key});
    }
    std::string title_of(const std::string& window) {
        std::string title = tool({"xdotool", "getwindowname", window});
        if (!title.empty() && title.back() == '\n') title.pop_back();
        return title;
    }
    // The window's title once it starts with `wanted`, or as it is when the program ends
    // or the limit has passed.
    std::string wait_for_title(const std::string& window, const std::string& wanted, Process& program,
                               std::chrono::seconds limit = 120s) {
        std::string title;
        wait_until([&] { return (title = title_of(window)).starts_with(wanted) || !program.running(); }, limit);
        return title;
    }
    // Presses a key of the window's own until the title shows its effect: a key sent
    // through the X server under load is now and then lost before it reaches the window,
    // so it is sent again after a while, three times in all. Gives the title.
    std::string press_until_title(const std::string& window, const std::string& key, const std::string& wanted,
                                  Process& program) {
        std::string title;
        for (int attempt = 0; attempt < 3 && !title.starts_with(wanted) && program.running(); ++attempt) {
            press(window, key);
            title = wait_for_title(window, wanted, program, 10s);
        }
        return title;
    }
    // Waits until the program's run log holds this many refreshes: its run is under way.
    static bool logs_refreshes(Process& program, const std::string& log, size_t count) {
        const auto logged = [&] {
            const std::string text = test_support::capture_so_far(log);
            return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count;
        };
        return wait_until([&] { return logged() || !program.running(); }, 300s) && logged();
    }
    // Whether the process ends before the limit.
    static bool ends_within(Process& process, std::chrono::seconds limit) {
        return wait_until([&] { return !process.running(); }, limit);
    }
    // Waits until the program has written a picture: of a refresh asked for with
    // --png N:path, the sign that its run has come that far, or one the watcher saved.
    static bool reaches(Process& program, const std::string& picture) {
        return wait_until([&] { return std::filesystem::exists(picture) || !program.running(); }, 300s) &&
               std::filesystem::exists(picture);
    }
    // Waits until the program's run log says its program has ended (that line is out at
    // once); a window without --exit-at-end then holds the last picture.
    static bool logs_its_exit(Process& program, const std::string& log) {
        const auto said = [&] {
            return test_support::capture_so_far(log).find(R"("event":"exit")") != std::string::npos;
        };
        return wait_until([&] { return said() || !program.running(); }, 300s) && said();
    }
    // The window's place and size ("X,Y WxH") once it is `wanted`, or as it is when
    // the program ends (or a limit far beyond the change's time has passed).
    std::string wait_for_geometry(const std::string& window, const std::string& wanted, Process& program) {
        std::string geometry;
        wait_until(
            [&] {
                std::map<std::string, std::string> shell;
                std::istringstream lines(tool({"xdotool", "getwindowgeometry", "--shell", window}));
                for (std::string line; std::getline(lines, line);)
                    if (line.find('=') != std::string::npos)
                        shell[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
                geometry = shell["X"] + "," + shell["Y"] + " " + shell["WIDTH"] + "x" + shell["HEIGHT"];
                return geometry == wanted || !program.running();
            },
            120s);
        return geometry;
    }
    // A screenshot that is a whole picture filling the screen, once the window has drawn
    // one, or the last one taken when the program ends (or the limit has passed).
    ScreenPicture wait_for_full_screen_picture(Process& program) {
        ScreenPicture picture{{}, {}, "the program ended first"};
        wait_until(
            [&] {
                if (!program.running()) return true;
                picture = full_screen_picture(screenshot());
                return picture.problem.empty();
            },
            120s, 0ms);
        return picture;
    }
    // The whole screen, 1280 × 960 of 8-bit red, green, blue.
    std::vector<uint8_t> screenshot() {
        const std::string path = dir + "/shot.ppm";
        tool({"import", "-display", display.env().substr(8), "-window", "root", "-depth", "8", "ppm:" + path});
        std::istringstream in(read_file(path));
        std::string magic;
        int width = 0, height = 0, depth = 0;
        in >> magic >> width >> height >> depth;
        in.get();
        if (magic != "P6" || width != 1280 || height != 960 || depth != 255) return {};
        std::vector<uint8_t> pixels(1280 * 960 * 3);
        in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        return pixels;
    }

    test_support::VirtualDisplay display;
    std::string dir = test_support::make_temp_dir();
};

// flag's picture, asked for at 9 times 320 × 240 on a 1280 × 960 screen, in the largest
// window that fits, 1280 × 960: sampled at the centre of every source pixel, the screen
// gives back in the default palette exactly the video memory of one of the run's
// refreshes.
TEST_F(WindowTest, FlagShowsTheSharplyScaledPictureOfARefreshInAWindowThatFits) {
    const std::string log = dir + "/run.jsonl";
    // flag makes no sound, so it leaves the sound device alone: one that cannot be opened
    // goes unmentioned.
    const std::string waving = dir + "/waving.png";
    auto [flag, window] = start_in_window({FLAG_BINARY, "--scale", "9", "--log", log, "--png", "200:" + waving},
                                          {"SDL_AUDIODRIVER=none-such"}, "flag");
    ASSERT_FALSE(window.empty()) << flag->output();
    ASSERT_TRUE(reaches(*flag, waving)) << flag->output();
    const ScreenPicture picture = full_screen_picture(screenshot());
    EXPECT_EQ(flag->wait(), 0) << flag->output();  // and it closes its window in text mode by itself
    EXPECT_EQ(flag->output().find("audio"), std::string::npos) << flag->output();
    EXPECT_NE(flag->output().find("the window is 1280 x 960 (--scale 4)"), std::string::npos) << flag->output();
    ASSERT_EQ(picture.problem, "");
    EXPECT_EQ(picture.colours.size(), 4u);  // black, and the flag's red, white and blue
    for (uint8_t index : {uint8_t{9}, uint8_t{12}, uint8_t{15}})
        EXPECT_GT(picture.colours.at(index), 100) << int(index);
    EXPECT_GT(refresh_showing(log, picture.video), 100) << "the screen matches no refresh of the run";
}

// Fullscreen on an X server with no window manager (the test's bare Xvfb): the window
// itself covers the screen, from the start (--fullscreen) and after F11, and its picture
// is laid out for that size, a refresh's picture filling the screen; F11 in between
// gives the window its own size and place back.
TEST_F(WindowTest, FullscreenWithNoWindowManagerCoversTheScreenAndF11GoesBack) {
    const std::string log = dir + "/run.jsonl";
    auto [flag, window] = start_in_window({FLAG_BINARY, "--scale", "1", "--fullscreen", "--log", log},
                                          {"SDL_AUDIODRIVER=none-such"}, "flag");
    ASSERT_FALSE(window.empty()) << flag->output();
    const std::string full = "0,0 1280x960", own = "480,360 320x240";
    EXPECT_EQ(wait_for_geometry(window, full, *flag), full);
    const ScreenPicture first = wait_for_full_screen_picture(*flag);
    press(window, "F11");
    EXPECT_EQ(wait_for_geometry(window, own, *flag), own);
    press(window, "F11");
    EXPECT_EQ(wait_for_geometry(window, full, *flag), full);
    const ScreenPicture again = wait_for_full_screen_picture(*flag);
    EXPECT_EQ(flag->wait(), 0) << flag->output();
    for (const ScreenPicture* picture : {&first, &again}) {
        ASSERT_EQ(picture->problem, "");
        EXPECT_GT(refresh_showing(log, picture->video), 0) << "the screen matches no refresh of the run";
    }
}

// Esc from the X server ends intro's flight early; the run goes on to its end and closes
// its window (a small one, so that even an unoptimised build keeps real time). SDL's disk
// driver writes what the sound device played: from the first sound on, the --wav
// capture's samples one for one, with no gap at the start, in both builds. The driver is
// made to play a little slower than real time, so that its queue never runs dry.
TEST_F(WindowTest, IntroTakesEscDuringItsFlightAndPlaysTheSoundOfItsWavCapture) {
    const std::string log = dir + "/run.jsonl", wav = dir + "/run.wav", played = dir + "/played.raw";
    const std::string flying = dir + "/flying.png";  // the title screen takes 500 refreshes, the flight 1000
    auto [intro, window] =
        start_in_window({INTRO_BINARY, "--scale", "1", "--log", log, "--wav", wav, "--png", "650:" + flying},
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + played, "SDL_DISKAUDIODELAY=25"}, "intro");
    ASSERT_FALSE(window.empty()) << intro->output();
    ASSERT_TRUE(reaches(*intro, flying)) << intro->output();
    press(window, "Escape");
    EXPECT_EQ(intro->wait(), 0) << intro->output();

    const auto headless = test_support::run_program(INTRO_BINARY, {"--headless"});
    const auto events = read_run_log(log);
    const size_t refreshes = count_events(events, "refresh");
    EXPECT_LT(refreshes, headless.events("refresh").size() - 300);
    EXPECT_EQ(events.back().at("mode"), "0x03");

    const std::string wav_bytes = read_file(wav), played_bytes = read_file(played);
    ASSERT_GT(wav_bytes.size(), 44u);
    const size_t data = wav_bytes.find("data") + 8;
    std::vector<int16_t> captured((wav_bytes.size() - data) / 2), heard(played_bytes.size() / 2);
    std::memcpy(captured.data(), wav_bytes.data() + data, captured.size() * 2);
    std::memcpy(heard.data(), played_bytes.data(), heard.size() * 2);
    auto first_sound = [](const std::vector<int16_t>& samples) {
        return static_cast<size_t>(std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) -
                                   samples.begin());
    };
    const size_t from_captured = first_sound(captured), from_heard = first_sound(heard);
    ASSERT_LT(from_heard, heard.size());
    const size_t compared = std::min(captured.size() - from_captured, heard.size() - from_heard);
    EXPECT_GT(compared, 49716u * 8);
    for (size_t i = 0; i < compared; ++i)
        ASSERT_EQ(heard[from_heard + i], captured[from_captured + i]) << "sample " << from_captured + i;
}

// 2928 refreshes in 41.78 s of wall time, counted from the window's opening to the exit
// line of the run log, which is out as the program ends (closing the window and finishing
// the files afterwards are no part of keeping time). No load can make the window run
// ahead of real time, so that bound is held within 1 %; a loaded machine can hold it back
// (the pacer starts over after a stall), so the other bound only catches a wrong pace,
// such as 60 refreshes a second (48.8 s). How close it keeps on a quiet machine is
// printed, with the processor time of the program and of the X server, for the
// performance record. An instrumented, unoptimised build cannot draw the default window
// in real time, so only the optimised one is held to it.
TEST_F(WindowTest, TrailsKeepsRealTimeOverItsWholeRun) {
#ifdef WINDOW_TEST_SANITIZED
    GTEST_SKIP() << "real time is measured in the optimised build";
#endif
    const std::string log = dir + "/run.jsonl";
    const double server_before = display.cpu_seconds();
    auto [trails, window] = start_in_window({TRAILS_BINARY, "--exit-at-end", "--log", log}, {}, "trails");
    ASSERT_FALSE(window.empty()) << trails->output();
    const auto opened = Clock::now();
    ASSERT_TRUE(logs_its_exit(*trails, log)) << trails->output();
    const double seconds = std::chrono::duration<double>(Clock::now() - opened).count();
    EXPECT_EQ(trails->wait(), 0) << trails->output();
    const double ended = std::chrono::duration<double>(Clock::now() - opened).count();
    const double server = display.cpu_seconds() - server_before;
    std::printf(
        "trails in a window: %.3f s to its exit, %.3f s to the process's end; processor %.1f %% of one core, "
        "Xvfb %.1f %%\n",
        seconds, ended, 100 * trails->cpu_seconds() / ended, 100 * server / ended);
    EXPECT_EQ(count_events(read_run_log(log), "refresh"), 2928u);
    const double expected = 2928 * 359200.0 / 25175000.0;
    EXPECT_GE(seconds, expected * 0.99);
    EXPECT_LE(seconds, expected * 1.10);
}

// Without --exit-at-end, trails' last picture stays in the window (a small one) until a
// key, the title saying that trails has ended.
TEST_F(WindowTest, TrailsHoldsItsLastPictureUntilAKey) {
    const std::string log = dir + "/run.jsonl";
    auto [trails, window] = start_in_window({TRAILS_BINARY, "--scale", "1", "--log", log}, {}, "keyed");
    ASSERT_FALSE(window.empty()) << trails->output();
    ASSERT_TRUE(logs_its_exit(*trails, log)) << trails->output();
    ASSERT_TRUE(trails->running());
    EXPECT_EQ(wait_for_title(window, "trails — ended", *trails), "trails — ended");
    const std::vector<uint8_t> shot = screenshot();
    EXPECT_GT(std::count_if(shot.begin(), shot.end(), [](uint8_t v) { return v != 0; }), 20000);
    // A key sent through the X server under load is now and then lost before it reaches
    // the window, so it is sent again, three times in all.
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        press(window, "space");
        ended = ends_within(*trails, 5s);
    }
    ASSERT_TRUE(ended) << trails->output();
    EXPECT_EQ(trails->wait(), 0) << trails->output();
}

// The held picture also ends on SIGTERM, with status 130 and a complete run log.
TEST_F(WindowTest, TrailsHoldingItsLastPictureEndsOnASignal) {
    const std::string log = dir + "/held.jsonl";
    auto [trails, window] = start_in_window({TRAILS_BINARY, "--scale", "1", "--log", log}, {}, "signalled");
    ASSERT_FALSE(window.empty()) << trails->output();
    ASSERT_TRUE(logs_its_exit(*trails, log)) << trails->output();
    ASSERT_TRUE(trails->running());
    kill(trails->pid(), SIGTERM);
    ASSERT_TRUE(ends_within(*trails, 10s)) << trails->output();
    EXPECT_EQ(trails->wait(), 130) << trails->output();
    const auto events = read_run_log(log);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().at("event"), "exit");
    EXPECT_EQ(count_events(events, "refresh"), 2928u);
}

// The watcher's keys in trails' window: Pause holds the refresh shown (two F12s while
// paused name the same one, the second file beside the first), F10 goes exactly one
// on, each F12 saves the picture its headless --png gives, and none of it reaches the
// program: resumed with Pause, the run's log is the headless run's, byte for byte.
TEST_F(WindowTest, TrailsPausedSteppedAndSavedInItsWindowRecordsWhatAHeadlessRunDoes) {
    const std::string folder = dir + "/watched", log = folder + "/run.jsonl";
    auto [trails, window] =
        start_in_window({TRAILS_BINARY, "--scale", "1", "--exit-at-end", "--log", log}, {}, "watched");
    ASSERT_FALSE(window.empty()) << trails->output();
    ASSERT_TRUE(logs_refreshes(*trails, log, 100)) << trails->output();
    const std::string paused_at = "trails — paused at refresh ";
    const std::string paused = press_until_title(window, "Pause", paused_at, *trails);
    ASSERT_TRUE(paused.starts_with(paused_at)) << paused << "\n" << trails->output();
    const int64_t n = std::stoll(paused.substr(paused_at.size()));
    const std::string name = folder + "/trails-" + std::to_string(n);
    press(window, "F12");
    press(window, "F12");
    ASSERT_TRUE(reaches(*trails, name + "-2.png")) << trails->output();
    const std::string stepped = paused_at + std::to_string(n + 1) + " (";
    EXPECT_TRUE(press_until_title(window, "F10", stepped, *trails).starts_with(stepped)) << trails->output();
    const std::string next = folder + "/trails-" + std::to_string(n + 1) + ".png";
    press(window, "F12");
    ASSERT_TRUE(reaches(*trails, next)) << trails->output();
    EXPECT_EQ(press_until_title(window, "Pause", "trails", *trails), "trails");
    EXPECT_EQ(trails->wait(), 0) << trails->output();
    for (const std::string& file : {name + ".png", name + "-2.png", next})
        EXPECT_NE(trails->output().find("trails: saved the picture shown as '" + file.substr(folder.size() + 1) + "'\n"),
                  std::string::npos)
            << trails->output();

    const std::string headless_log = dir + "/headless.jsonl", at_n = dir + "/n.png", after_n = dir + "/n1.png";
    const auto headless =
        test_support::run_program(TRAILS_BINARY,
                                  {"--headless", "--log", headless_log, "--png", std::to_string(n) + ":" + at_n,
                                   "--png", std::to_string(n + 1) + ":" + after_n},
                                  false);
    ASSERT_EQ(headless.exit_status, 0) << headless.standard_error;
    EXPECT_TRUE(read_file(log) == read_file(headless_log)) << "the paused run's log differs from the headless one";
    EXPECT_TRUE(read_file(name + ".png") == read_file(at_n));
    EXPECT_TRUE(read_file(name + "-2.png") == read_file(at_n));
    EXPECT_TRUE(read_file(next) == read_file(after_n));
}

// The X server that the window is on dies mid-run: the window takes it for a close. The
// run stops (status 130) with one line of its own saying so, not Xlib's, and every
// capture is complete, no temporary file left. Started again on that display, the host
// names the display it could not open.
TEST_F(WindowTest, ADisplayThatGoesAwayIsAClosedWindowAndItsCapturesComplete) {
    const std::string folder = dir + "/lost";
    const std::string log = folder + "/t.jsonl", wav = folder + "/t.wav", png = folder + "/t.png";
    auto [trails, window] = start_in_window(
        {TRAILS_BINARY, "--scale", "1", "--log", log, "--wav", wav, "--png", "2000:" + png}, {}, "lost");
    ASSERT_FALSE(window.empty()) << trails->output();
    ASSERT_TRUE(logs_refreshes(*trails, log, 100)) << trails->output();
    display.kill_server();
    ASSERT_TRUE(ends_within(*trails, 60s)) << trails->output();
    EXPECT_EQ(trails->wait(), 130) << trails->output();
    const std::string output = trails->output();
    EXPECT_NE(output.find("trails: the display " + display.name() + " went away;"), std::string::npos) << output;
    EXPECT_EQ(test_support::line_not_headed(output, "trails"), "") << output;
    const auto events = read_run_log(log);
    ASSERT_GE(count_events(events, "refresh"), 100u);
    const std::string wav_bytes = read_file(wav);
    ASSERT_GT(wav_bytes.size(), 44u);
    uint32_t riff_size = 0, data_size = 0;
    std::memcpy(&riff_size, wav_bytes.data() + 4, 4);
    std::memcpy(&data_size, wav_bytes.data() + 40, 4);
    EXPECT_EQ(riff_size, wav_bytes.size() - 8);
    EXPECT_EQ(data_size, wav_bytes.size() - 44);
    EXPECT_FALSE(std::filesystem::exists(png));  // refresh 2000 was never reached, and the run says so
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_FALSE(entry.path().string().ends_with(".part")) << entry.path();

    Process again({FLAG_BINARY, "--log", folder + "/again.jsonl"}, {display.env(), no_leak_check}, folder);
    EXPECT_EQ(again.wait(), 0) << again.output();
    EXPECT_NE(again.output().find("no display could be opened ("), std::string::npos) << again.output();
    EXPECT_NE(again.output().find("DISPLAY=" + display.name()), std::string::npos) << again.output();
}

}  // namespace
