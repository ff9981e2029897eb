#include "platform/host/capture.h"

namespace platform::host {

std::unique_ptr<Capture> make_video_capture(const std::string&, const HostOptions&) {
    throw HostError("--video is not available yet");
}

// Until video captures exist, a run without display or captures records nothing.
std::string next_default_recording_path(const char*) { return {}; }

}  // namespace platform::host
