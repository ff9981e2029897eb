/*
 * Ties each capture option to the function that opens its capture, through one constant table. A
 * request points at its row, and calling that row's open with the request and the video settings
 * gives the capture. Lookup by name and the list of files for the requests work from the same
 * rows.
 */
#include "platform/host/capture_options.h"

#include <array>

#include "platform/capture/png_capture.h"
#include "platform/capture/run_log.h"

namespace platform::pc::host {
namespace {

using capture::Capture;
using capture::VideoSettings;

// The openers share one signature so that the table can hold them as plain function pointers;
// those that need no video settings leave that parameter unnamed.
std::unique_ptr<Capture> open_run_log(const CaptureRequest& request, const VideoSettings&) {
    return std::make_unique<capture::RunLog>(request.path);
}
// The one opener that reads request.refresh, as its row is the one with at_refresh set.
std::unique_ptr<Capture> open_png(const CaptureRequest& request, const VideoSettings&) {
    return std::make_unique<capture::PngCapture>(capture::PngRequest{request.refresh, request.path});
}
std::unique_ptr<Capture> open_wav(const CaptureRequest& request, const VideoSettings&) {
    return capture::make_wav_capture(request.path);
}
std::unique_ptr<Capture> open_dro(const CaptureRequest& request, const VideoSettings&) {
    return capture::make_dro_capture(request.path);
}
std::unique_ptr<Capture> open_video(const CaptureRequest& request, const VideoSettings& video) {
    return capture::make_video_capture(request.path, video);
}

// clang-format off
constexpr std::array<CaptureOption, 5> table{{
    {"--log",   "Write the run log (JSON Lines) to FILE",                      false, false, open_run_log},
    {"--png",   "Write the picture of refresh N as an indexed PNG",            true,  false, open_png},
    {"--wav",   "Write the sound as a 16-bit PCM WAV file",                    false, true,  open_wav},
    {"--dro",   "Write the OPL2 register writes as a DOSBox Raw OPL 2.0 file", false, false, open_dro},
    {"--video", "Record the run as an MP4 video with sound (needs ffmpeg)",    false, true,  open_video},
}};
// clang-format on

}  // namespace

std::span<const CaptureOption> capture_options() { return table; }

const CaptureOption& capture_option(std::string_view name) {
    // The reference returned is to a row of the constant table, which lasts as long as the
    // program, so a request may keep its address.
    for (const CaptureOption& option : table)
        if (option.name == name) return option;
    throw HostError("no capture is named " + std::string(name));
}

std::vector<std::pair<std::string, std::string>> capture_files(const std::vector<CaptureRequest>& requests) {
    std::vector<std::pair<std::string, std::string>> files;
    files.reserve(requests.size());
    // The pairs follow the order of requests, repeats included, and each request must have its
    // option set, since the pointer is followed unchecked.
    for (const CaptureRequest& request : requests) files.emplace_back(request.option->name, request.path);
    return files;
}

}  // namespace platform::pc::host
