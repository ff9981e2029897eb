// --video FILE: the run as an MP4 file, encoded by the ffmpeg program running beside the
// machine. Two streams go to it: every refresh's picture as a raw 320 × 200 RGB frame,
// and the OPL2's samples as raw 16-bit mono at the chip's own rate. Each stream carries
// no time of its own: ffmpeg counts frames at the refresh rate and samples at the
// sample rate, so frame n and sample k land at exactly the virtual times they had, and
// the two stay in step however the pipes are read.
//
// Frame 0 is the screen before the first retrace (black); frame n is the picture of
// refresh n, at n refresh periods, so the video's times are the run's virtual times.

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/capture/encoder_process.h"
#include "platform/capture/stop_wait.h"
#include "platform/machine/dac_colour.h"

namespace platform::pc::capture {
namespace {

constexpr size_t video_stream = 0;
constexpr size_t audio_stream = 1;
constexpr size_t rgb_frame_bytes = frame_bytes * 3;
// The machine runs at most this many frames ahead of what ffmpeg has read. ffmpeg
// never asks for sound more than a few frames ahead of the pictures it encodes (it
// looks at only the first bytes of each stream before it starts), so this lead always
// leaves it the sound it waits for.
constexpr size_t frames_ahead = 32;
// Every thread count is fixed, so that the same run gives the same file whatever the
// number of processors. The scaling runs best on one thread: split up, its threads
// cost more than they save at these sizes.
constexpr const char* encoder_threads = "4";
constexpr const char* filter_threads = "1";

std::string video_filters(const VideoSettings& settings, const char* pixel_format) {
    const std::string width = std::to_string(settings.width);
    const std::string height = std::to_string(settings.height);
    // Each 320 × 200 picture fills a 4:3 display, whatever the size chosen.
    const std::string aspect = std::to_string(4 * settings.height) + "/" + std::to_string(3 * settings.width);
    const std::string colours = settings.lossless ? "" : ":out_color_matrix=bt709:out_range=tv";
    return "scale=" + width + ":" + height + ":flags=neighbor" + colours + ",format=" + pixel_format +
           ",setsar=" + aspect;
}

// output: "file:NAME" for a file ffmpeg may seek in, "pipe:1" for a stream.
std::vector<std::string> ffmpeg_arguments(const std::string& output, const VideoSettings& settings) {
    const char* sample_format = std::endian::native == std::endian::little ? "s16le" : "s16be";
    // clang-format off
    std::vector<std::string> args{
        "-hide_banner", "-nostdin", "-nostats", "-loglevel", "error",
        // The pictures, one per refresh at 25175000 / 359200 a second.
        "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "320x200",
        "-framerate", std::to_string(dot_clock_hz) + "/" + std::to_string(dots_per_frame),
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-i", "pipe:3",
        // The sound, at the chip's rate.
        "-f", sample_format, "-sample_rate", std::to_string(opl_sample_rate_hz), "-ac", "1",
        "-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64", "-i", "pipe:4",
        "-map", "0:v", "-map", "1:a", "-filter_threads", filter_threads, "-threads", encoder_threads};
    // clang-format on
    if (settings.lossless) {
        // RGB kept as it is, and the samples as they are.
        // clang-format off
        args.insert(args.end(), {"-vf", video_filters(settings, "rgb24"), "-c:v", "libx264rgb", "-qp", "0",
                                 "-preset", "ultrafast", "-c:a", "flac", "-strict", "experimental"});
        // clang-format on
    } else {
        // What players and sites take: 4:2:0 H.264 and AAC at 48 kHz. The "veryfast"
        // preset at quality 23 makes intro 4.1 MB at 640 × 480 (6.7 MB at 1280 × 960,
        // where "ultrafast" at 18 made 22 MB) and still encodes faster than real time,
        // so a recording made in the window keeps up. The fast AAC coder: the default
        // one takes more time than the whole of the video.
        // clang-format off
        args.insert(args.end(), {"-vf", video_filters(settings, "yuv420p"), "-c:v", "libx264", "-preset", "veryfast",
                                 "-crf", "23", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                                 "bt709", "-color_range", "tv", "-af", "aresample=48000", "-c:a", "aac",
                                 "-aac_coder", "fast", "-b:a", "128k"});
        // clang-format on
    }
    // A file gets its index at the front once the run is over; a stream, which cannot
    // go back, gets an index up front and the frames in fragments after it.
    const bool streamed = output.starts_with("pipe:");
    const char* layout = streamed ? "+frag_keyframe+empty_moov+default_base_moof" : "+faststart";
    // No clock time, versions or metadata from outside the run in the file.
    args.insert(args.end(), {"-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-map_metadata",
                             "-1", "-movflags", layout, "-f", "mp4", "-y", output});
    return args;
}

// ffmpeg's first line of complaint, which names the cause (those after it are its
// consequences), as ": REASON" without the "[muxer @ 0x...] " that heads some; or empty.
std::string first_reason(const std::string& messages) {
    std::istringstream lines(messages);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('[') && line.find("] ") != std::string::npos) line.erase(0, line.find("] ") + 2);
        while (!line.empty() && (line.back() == ' ' || line.back() == '-' || line.back() == '\r')) line.pop_back();
        if (!line.empty()) return ": ffmpeg said: " + line;
    }
    return {};
}

// ffmpeg writes the capture's temporary file itself, by its name in the folder it runs
// in, or, for a stream, its standard output is the capture's target. "file:" keeps any
// name a plain file name, never a protocol or an option.
std::unique_ptr<EncoderProcess> start_ffmpeg(const CaptureFile& file, const VideoSettings& settings) {
    const std::string output = file.in_place() ? "pipe:1" : "file:" + file.temporary_name();
    const int output_fd = file.in_place() ? file.descriptor() : -1;
    try {
        return std::make_unique<EncoderProcess>("ffmpeg", ffmpeg_arguments(output, settings), 2, output_fd,
                                                file.folder_descriptor());
    } catch (const std::system_error& error) {
        if (error.code() == std::errc::no_such_file_or_directory)
            throw HostError(
                "--video needs the ffmpeg program, which was not found: install it "
                "(sudo apt-get install ffmpeg, or scripts/install-deps)");
        throw HostError(std::string("cannot start ffmpeg for --video: ") + error.what());
    }
}

class VideoCapture : public Capture {
public:
    VideoCapture(const std::string& path, const VideoSettings& settings)
        : path_(path), file_("--video", path), encoder_(start_ffmpeg(file_, settings)) {
        send_frame(ScreenView{});  // the screen before the first retrace
    }

    void on_refresh(const RefreshView& view) override {
        // A machine without a chip makes no samples: silence keeps the sound in step.
        const int64_t due = samples_until(view.t, opl_sample_rate_hz);
        if (samples_sent_ < due) send_silence(static_cast<size_t>(due - samples_sent_));
        send_frame(view.screen);
        encoder_->wait_until_queued_at_most(video_stream, frames_ahead * rgb_frame_bytes);
    }

    void on_audio(const int16_t* samples, size_t count) override {
        encoder_->send(audio_stream, samples, count * sizeof(int16_t));
        samples_sent_ += static_cast<int64_t>(count);
    }

    void finish() override {
        if (!encoder_) return;
        // ffmpeg leaves out a stream that carried no bytes: a run that ended before its
        // first refresh (trails short of memory) still gets its one frame's silence, so
        // that every recording has its sound stream.
        if (samples_sent_ == 0) send_silence(static_cast<size_t>(samples_until(retrace_start(1), opl_sample_rate_hz)));
        const bool stopped_early = encoder_->stopped_reading();
        const bool in_place = file_.in_place();
        const int status = encoder_->finish();
        const bool gave_up = encoder_->gave_up();
        const std::string messages = encoder_->messages();
        encoder_.reset();
        if (gave_up) {
            file_.discard();
            throw CaptureCutShort(
                "--video file " + shell_quoted(path_) + " is cut short: ffmpeg " +
                (in_place ? "took nothing and wrote nothing to its reader" : "took nothing and did no work") +
                " for half a second after the run was stopped, so it was ended" +
                (in_place ? "" : " and no file was written"));
        }
        if (status != 0 || stopped_early) {
            file_.discard();
            throw HostError("ffmpeg could not write --video file " + shell_quoted(path_) + " (it ended with status " +
                            std::to_string(status) + ")" + first_reason(messages));
        }
        file_.finish();
    }

private:
    void send_frame(const ScreenView& screen) {
        if (!screen.is_graphics()) {
            rgb_.fill(0);  // text mode shows as black
        } else {
            // Each pixel is one 4-byte store, its fourth byte overwritten by the next.
            const auto colours = widened_palette(*screen.dac, rgb_in_memory_order);
            for (size_t i = 0; i < frame_bytes; ++i) std::memcpy(&rgb_[i * 3], &colours[screen.video[i]], 4);
        }
        encoder_->send(video_stream, rgb_.data(), rgb_frame_bytes);
    }

    void send_silence(size_t count) {
        const std::vector<int16_t> silence(count, 0);
        on_audio(silence.data(), count);
    }

    std::string path_;
    CaptureFile file_;
    std::unique_ptr<EncoderProcess> encoder_;
    std::array<uint8_t, rgb_frame_bytes + 1> rgb_{};  // one byte for the last pixel's store
    int64_t samples_sent_ = 0;
};

}  // namespace

std::unique_ptr<Capture> make_video_capture(const std::string& path, const VideoSettings& settings) {
    return std::make_unique<VideoCapture>(path, settings);
}

}  // namespace platform::pc::capture
