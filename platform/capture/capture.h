#pragma once
// A capture watches the machine and writes one file. It opens its file before the run
// starts, or for a picture makes sure that it can (so a file that cannot be written stops
// the run before anything happens), and is finished when the run ends, however it ends,
// so that the file is complete.

#include <functional>
#include <memory>
#include <string>

#include "platform/capture/capture_file.h"
#include "platform/machine/host_error.h"
#include "platform/machine/machine.h"

namespace platform::pc::capture {

class Capture : public MachineObserver {
public:
    // Completes the file; throws HostError when that fails.
    virtual void finish() = 0;
};

// The sound captures: --wav FILE (16-bit PCM) and --dro FILE (DOSBox Raw OPL 2.0).
std::unique_ptr<Capture> make_wav_capture(const std::string& path);
std::unique_ptr<Capture> make_dro_capture(const std::string& path);

// --png N:FILE: the picture of refresh N.
struct PngRequest {
    int64_t refresh = 0;
    std::string path;
};

// --video FILE: an MP4 with sound, encoded by the ffmpeg program, at this size.
struct VideoSettings {
    uint32_t width = 640;  // twice the picture across: sharp, and a few megabytes a run
    uint32_t height = 480;
    bool lossless = false;  // lossless RGB H.264 and FLAC instead of H.264 and AAC
};
std::unique_ptr<Capture> make_video_capture(const std::string& path, const VideoSettings& settings);

// Where a run with no display and no capture records itself: PROGRAM-N.mp4 in the
// current folder, with the first N whose file does not exist yet.
std::string next_default_recording_path(const char* program_name);

// Makes the first of name(1), name(2), … that does not exist yet in the current folder,
// empty, for a capture to replace (a capture that fails removes it); gives its name.
// Throws HostError ("FAILURE NAME in the current folder: REASON (HINT)") where none
// can be made.
std::string claim_new_file(const std::function<std::string(int)>& name, const char* failure, const char* hint);

}  // namespace platform::pc::capture
