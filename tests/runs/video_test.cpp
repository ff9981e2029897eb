// Whole runs recorded with --video, checked with ffprobe and by decoding with ffmpeg:
// the streams, the frame rate and length, the pictures against --png, the sound against
// --wav and the music's first tick, a stopped run, failures before the run, and the
// recording that a run with no display makes of itself.

#include <png.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/program_run.h"
#include "tests/support/wait_until.h"

namespace {

using namespace std::chrono_literals;
using test_support::capture_bytes_so_far;
using test_support::Child;
using test_support::Finished;
using test_support::Folder;
using test_support::ProgramRun;
using test_support::read_file;
using test_support::run;
using test_support::run_program;
using test_support::start;
using test_support::wait_for;
using test_support::wait_until;

constexpr double refresh_seconds = 359200.0 / 25175000.0;

// ffprobe's view of a file's streams and format; null where it does not accept it.
nlohmann::json probe(const std::string& path) {
    const Finished probed =
        run(Child({"ffprobe", "-v", "error", "-of", "json", "-show_streams", "-show_format", "-count_frames", path}));
    if (probed.status != 0) return nullptr;
    return nlohmann::json::parse(probed.out);
}

const nlohmann::json& stream_of(const nlohmann::json& probed, const std::string& type) {
    for (const auto& stream : probed.at("streams"))
        if (stream.at("codec_type") == type) return stream;
    throw std::runtime_error("no " + type + " stream");
}

double number(const nlohmann::json& value) { return std::stod(value.get<std::string>()); }

// Decoded video frame n (from 0), as RGB bytes.
std::string decoded_frame(const std::string& path, int64_t n) {
    return run(Child({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-vf",
                      "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                      "rgb24", "pipe:1"}))
        .out;
}

// The decoded sound as 16-bit mono samples at the stream's own rate.
std::vector<int16_t> decoded_sound(const std::string& path) {
    const std::string bytes =
        run(Child({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-ac", "1", "pipe:1"})).out;
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// Seconds from the start of the sound to its first sample louder than a whisper.
double first_sound_seconds(const std::vector<int16_t>& samples, double rate) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 64) return static_cast<double>(i) / rate;
    return -1;
}

// A --png picture as RGB, each pixel repeated factor times across and down.
std::string png_scaled(const std::string& path, int factor) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::string rgb(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    const size_t width = image.width, height = image.height;
    std::string scaled(rgb.size() * factor * factor, '\0');
    for (size_t y = 0; y < height * factor; ++y)
        for (size_t x = 0; x < width * factor; ++x)
            std::memcpy(&scaled[(y * width * factor + x) * 3], &rgb[((y / factor) * width + x / factor) * 3], 3);
    return scaled;
}

TEST(VideoRun, TheDefaultRecordingHasItsStreamsRateAndLengthAndItsSoundStartsWithTheMusic) {
    const Folder folder;
    const ProgramRun recorded = run_program(INTRO_BINARY, {"--headless", "--video", folder / "intro.mp4"});
    ASSERT_EQ(recorded.exit_status, 0) << recorded.standard_error;
    const auto probed = probe(folder / "intro.mp4");
    ASSERT_FALSE(probed.is_null());
    const auto& video = stream_of(probed, "video");
    EXPECT_EQ(video.at("codec_name"), "h264");
    EXPECT_EQ(video.at("pix_fmt"), "yuv420p");
    EXPECT_EQ(video.at("width"), 640);
    EXPECT_EQ(video.at("height"), 480);
    EXPECT_EQ(video.at("display_aspect_ratio"), "4:3");
    EXPECT_EQ(video.at("r_frame_rate"), "125875/1796");  // 25175000 / 359200
    EXPECT_EQ(video.at("avg_frame_rate"), "125875/1796");
    const auto& sound = stream_of(probed, "audio");
    EXPECT_EQ(sound.at("codec_name"), "aac");
    EXPECT_EQ(sound.at("sample_rate"), "48000");
    EXPECT_EQ(sound.at("channels"), 1);

    // Frame 0 is the screen before the first retrace, frame n the picture of refresh n,
    // so the last refresh's picture starts at its time and lasts one refresh.
    const auto refreshes = recorded.events("refresh");
    const double last_refresh = refreshes.back().at("t").get<double>();
    EXPECT_EQ(std::stoll(video.at("nb_read_frames").get<std::string>()), static_cast<long long>(refreshes.size()) + 1);
    EXPECT_NEAR(number(video.at("duration")), last_refresh + refresh_seconds, 0.001);
    EXPECT_NEAR(number(probed.at("format").at("duration")), last_refresh + refresh_seconds, 0.002);

    const auto ticks = recorded.events("tick");
    ASSERT_FALSE(ticks.empty());
    const double first_note = first_sound_seconds(decoded_sound(folder / "intro.mp4"), 48000);
    EXPECT_NEAR(first_note, ticks.front().at("t").get<double>(), refresh_seconds);
}

TEST(VideoRun, LosslessFramesAreThePngPicturesScaledAndTheSoundIsTheWavCapture) {
    const Folder folder;
    const std::vector<int64_t> pictures{1, 250, 700, 1300, 2000};
    std::vector<std::string> args{"--headless", "--video-lossless",   "--video-size", "640x400",
                                  "--video",    folder / "intro.mp4", "--wav",        folder / "intro.wav"};
    for (const int64_t n : pictures)
        args.insert(args.end(), {"--png", std::to_string(n) + ":" + folder / (std::to_string(n) + ".png")});
    const ProgramRun recorded = run_program(INTRO_BINARY, args);
    ASSERT_EQ(recorded.exit_status, 0) << recorded.standard_error;
    const std::string video = folder / "intro.mp4";
    const auto probed = probe(video);
    ASSERT_FALSE(probed.is_null());
    EXPECT_EQ(stream_of(probed, "video").at("sample_aspect_ratio"), "5:6");  // 640 × 400 shown at 4:3
    EXPECT_EQ(stream_of(probed, "audio").at("codec_name"), "flac");

    EXPECT_EQ(decoded_frame(video, 0), std::string(640 * 400 * 3, '\0'));
    for (const int64_t n : pictures) {
        const std::string expected = png_scaled(folder / (std::to_string(n) + ".png"), 2);
        ASSERT_EQ(expected.size(), 640u * 400 * 3);
        EXPECT_TRUE(decoded_frame(video, n) == expected) << "frame " << n;
    }

    const std::vector<int16_t> sound = decoded_sound(video);
    const std::string wav = read_file(folder / "intro.wav");
    constexpr size_t wav_header_bytes = 44;
    ASSERT_EQ(wav.size(), wav_header_bytes + sound.size() * 2);
    EXPECT_EQ(std::memcmp(wav.data() + wav_header_bytes, sound.data(), sound.size() * 2), 0);
    const auto ticks = recorded.events("tick");
    ASSERT_FALSE(ticks.empty());
    EXPECT_NEAR(first_sound_seconds(sound, 49716), ticks.front().at("t").get<double>(), refresh_seconds);
}

TEST(VideoRun, TheSameRunGivesTheSameFile) {
    const Folder folder;
    for (const char* name : {"a.mp4", "b.mp4"})
        ASSERT_EQ(run_program(FLAG_BINARY, {"--headless", "--video", folder / name}, false).exit_status, 0);
    const std::string first = read_file(folder / "a.mp4");
    EXPECT_GT(first.size(), 10000u);
    EXPECT_TRUE(first == read_file(folder / "b.mp4"));
}

TEST(VideoRun, CtrlCDuringAHeadlessRunLeavesAPlayableFile) {
    const Folder folder;
    const std::string video = folder / "trails.mp4";
    Child trails({TRAILS_BINARY, "--headless", "--video", video});
    trails.stdout_path = trails.stderr_path = "/dev/null";
    const pid_t pid = start(trails);
    ASSERT_GT(pid, 0);
    // Stop it once the encoder has written its first pictures to the temporary file,
    // well before the end.
    ASSERT_TRUE(wait_until([&] { return capture_bytes_so_far(video) > 0; }, 120s));
    kill(pid, SIGINT);
    ASSERT_EQ(wait_for(pid), 130);
    const auto probed = probe(video);
    ASSERT_FALSE(probed.is_null());
    const auto frames = std::stoll(stream_of(probed, "video").at("nb_read_frames").get<std::string>());
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 2929);
    EXPECT_EQ(stream_of(probed, "audio").at("codec_name"), "aac");
    const Finished decoded = run(Child({"ffmpeg", "-v", "error", "-i", video, "-f", "null", "-"}));
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.err, "");
}

TEST(VideoRun, AMissingFfmpegOrAnUnwritableFileStopsTheRunBeforeItStarts) {
    const Folder folder;
    struct Case {
        std::string path;
        std::map<std::string, std::string> environment;
        std::string said;
    };
    const std::vector<Case> cases{
        {folder / "intro.mp4", {{"PATH", folder.path}}, "ffmpeg"},
        {folder / "no-such-folder/intro.mp4", {}, folder / "no-such-folder/intro.mp4"},
    };
    for (const auto& c : cases) {
        Child intro({INTRO_BINARY, "--headless", "--video", c.path, "--log", folder / "run.jsonl"});
        intro.set = c.environment;
        const Finished failed = run(intro);
        EXPECT_EQ(failed.status, 1);
        EXPECT_NE(failed.err.find(c.said), std::string::npos) << failed.err;
        EXPECT_FALSE(std::filesystem::exists(c.path));
        // Nothing ran: the run log has not a single refresh.
        EXPECT_EQ(read_file(folder / "run.jsonl").find("refresh"), std::string::npos);
    }
}

// ffmpeg that cannot start, or that fails, is said in one line headed by the program's
// name, with the cause: the system's for a start, ffmpeg's own first complaint for a
// failure (its other lines are left out).
TEST(VideoRun, AnFfmpegThatCannotStartOrFailsIsSaidInOneLineWithItsCause) {
    const Folder folder;
    struct Case {
        std::string path;
        rlim_t open_files;  // 0: the test's own limit
        std::string said;
    };
    const std::vector<Case> cases{
        {folder / "flag.mp4", 8, "cannot start ffmpeg for --video: its pipes: Too many open files"},
        {"/dev/full", 0, "ffmpeg could not write --video file '/dev/full' (it ended with status 1): ffmpeg said: "},
    };
    for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' own checks open pipes, which fail as well at such a limit.
        if (c.open_files) continue;
#endif
        Child flag({FLAG_BINARY, "--headless", "--video", c.path});
        flag.open_files_limit = c.open_files;
        const Finished failed = run(flag);
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_NE(failed.err.find(c.said), std::string::npos) << failed.err;
        EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
        EXPECT_EQ(test_support::line_not_headed(failed.err, "flag"), "");
        EXPECT_FALSE(std::filesystem::exists(folder / "flag.mp4"));
    }
}

// A recording always has its sound stream, silent where the program makes none, even
// one of a run that ended before its first refresh (trails short of memory).
TEST(VideoRun, EveryRecordingHasItsSoundStream) {
    const Folder folder;
    Child trails({TRAILS_BINARY, "--headless", "--memory", "100000", "--video", folder / "trails.mp4"});
    ASSERT_EQ(run(trails).status, 203);
    const auto probed = probe(folder / "trails.mp4");
    ASSERT_FALSE(probed.is_null());
    EXPECT_EQ(stream_of(probed, "video").at("nb_read_frames"), "1");
    EXPECT_EQ(stream_of(probed, "audio").at("codec_name"), "aac");
}

// The recording is what the user did not ask for: without ffmpeg the run says what it
// needs and how to run without it, before it announces a recording or claims a file.
TEST(VideoRun, WithoutADisplayOrFfmpegTheRunSaysWhatItsRecordingNeedsAndHowToRunWithoutIt) {
    const Folder folder;
    Child bare({INTRO_BINARY});
    bare.folder = folder.path;
    bare.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    bare.set = {{"PATH", folder.path}};
    const Finished ran = run(bare);
    EXPECT_EQ(ran.status, 1);
    for (const char* said : {"records itself to intro-N.mp4", "needs the ffmpeg program", "--headless"})
        EXPECT_NE(ran.err.find(said), std::string::npos) << said << ": " << ran.err;
    for (const char* not_said : {"recording to", "--video"})
        EXPECT_EQ(ran.err.find(not_said), std::string::npos) << not_said << ": " << ran.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

TEST(VideoRun, WithoutADisplayOrCapturesEachRunRecordsItselfToTheNextFreeNumberedFile) {
    const Folder folder;
    Child bare({INTRO_BINARY});
    bare.folder = folder.path;
    bare.unset = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    for (const char* name : {"intro-1.mp4", "intro-2.mp4"}) {
        const Finished ran = run(bare);
        ASSERT_EQ(ran.status, 0) << ran.err;
        EXPECT_NE(ran.err.find(std::string("recording to '") + name + "'\n"), std::string::npos) << ran.err;
        EXPECT_NE(ran.err.find(std::string("recorded '") + name + "': 30.3 s, "), std::string::npos) << ran.err;
        EXPECT_FALSE(probe(folder / name).is_null()) << name;
    }
    EXPECT_TRUE(read_file(folder / "intro-1.mp4") == read_file(folder / "intro-2.mp4"));
}

}  // namespace
