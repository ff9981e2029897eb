// --video FILE: the run as an MP4 file, encoded by the ffmpeg program running beside the
// machine. Two streams go to it: every refresh's picture as a raw 320 × 200 RGB frame,
// and the OPL2's samples as raw 16-bit mono at the chip's own rate. Each stream carries
// no time of its own: ffmpeg counts frames at the refresh rate and samples at the
// sample rate, so frame n and sample k land at exactly the virtual times they had, and
// the two stay in step however the pipes are read.
//
// Frame 0 is the screen before the first retrace (black); frame n is the picture of
// refresh n, at n refresh periods, so the video's times are the run's virtual times.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/capture/encoder_process.h"
#include "platform/machine/dac_colour.h"

namespace platform::host {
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

std::vector<std::string> ffmpeg_arguments(const std::string& path, const VideoSettings& settings) {
    const char* sample_format = std::endian::native == std::endian::little ? "s16le" : "s16be";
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
    if (settings.lossless) {
        // RGB kept as it is, and the samples as they are.
        args.insert(args.end(), {"-vf", video_filters(settings, "rgb24"), "-c:v", "libx264rgb", "-qp", "0",
                                 "-preset", "ultrafast", "-c:a", "flac", "-strict", "experimental"});
    } else {
        // What players and sites take: 4:2:0 H.264 and AAC at 48 kHz. The fast AAC
        // coder: the default one takes more time than the whole of the video.
        args.insert(args.end(), {"-vf", video_filters(settings, "yuv420p"), "-c:v", "libx264", "-preset", "ultrafast",
                                 "-crf", "18", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                                 "bt709", "-color_range", "tv", "-af", "aresample=48000", "-c:a", "aac",
                                 "-aac_coder", "fast", "-b:a", "192k"});
    }
    // No clock time, versions or metadata from outside the run in the file.
    args.insert(args.end(), {"-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
                             "-map_metadata", "-1", "-movflags", "+faststart", "-f", "mp4", "-y",
                             // "file:" keeps any name a plain file name, never a protocol or an option.
                             "file:" + path});
    return args;
}

// Opens the file as ffmpeg will write it, without emptying it yet, so that a file that
// cannot be written stops the run before it starts.
void check_writable(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw HostError("cannot write --video file '" + path + "': " + std::strerror(errno));
    close(fd);
}

// A file that a failed capture leaves empty (the check above made it, or the default
// recording claimed it) goes again; a file with anything in it stays.
void remove_if_empty(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) unlink(path.c_str());
}

std::unique_ptr<EncoderProcess> start_ffmpeg(const std::string& path, const VideoSettings& settings) {
    try {
        return std::make_unique<EncoderProcess>("ffmpeg", ffmpeg_arguments(path, settings), 2);
    } catch (const std::system_error& error) {
        remove_if_empty(path);
        if (error.code() == std::errc::no_such_file_or_directory)
            throw HostError("--video needs the ffmpeg program, which was not found: install it "
                            "(sudo apt-get install ffmpeg, or scripts/install-deps)");
        throw HostError(std::string("cannot start ffmpeg for --video: ") + error.what());
    }
}

class VideoCapture : public Capture {
public:
    VideoCapture(const std::string& path, const VideoSettings& settings) : path_(path) {
        check_writable(path);
        encoder_ = start_ffmpeg(path, settings);
        send_frame(ScreenView{});  // the screen before the first retrace
    }

    // Never finished: the run did not start (a later capture or the chip failed), and
    // ffmpeg, stopped before it had any sound, has not touched the file.
    ~VideoCapture() override {
        if (!encoder_) return;
        encoder_.reset();
        remove_if_empty(path_);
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
        const bool stopped_early = encoder_->stopped_reading();
        const int status = encoder_->finish();
        encoder_.reset();
        if (status == 0 && !stopped_early) return;
        unlink(path_.c_str());
        throw HostError("ffmpeg could not write --video file '" + path_ + "' (it ended with status " +
                        std::to_string(status) + "); the file was removed");
    }

private:
    void send_frame(const ScreenView& screen) {
        if (!screen.is_graphics()) {
            rgb_.fill(0);  // text mode shows as black
        } else {
            std::array<uint8_t, 256 * 3> colours;
            for (size_t i = 0; i < 256; ++i) {
                const PaletteEntry& entry = (*screen.dac)[i];
                colours[i * 3 + 0] = widen_dac_level(entry.red);
                colours[i * 3 + 1] = widen_dac_level(entry.green);
                colours[i * 3 + 2] = widen_dac_level(entry.blue);
            }
            for (size_t i = 0; i < frame_bytes; ++i) std::memcpy(&rgb_[i * 3], &colours[screen.video[i] * 3], 3);
        }
        encoder_->send(video_stream, rgb_.data(), rgb_.size());
    }

    void send_silence(size_t count) {
        const std::vector<int16_t> silence(count, 0);
        on_audio(silence.data(), count);
    }

    std::string path_;
    std::unique_ptr<EncoderProcess> encoder_;
    std::array<uint8_t, rgb_frame_bytes> rgb_{};
    int64_t samples_sent_ = 0;
};

}  // namespace

std::unique_ptr<Capture> make_video_capture(const std::string& path, const VideoSettings& settings) {
    return std::make_unique<VideoCapture>(path, settings);
}

}  // namespace platform::host
