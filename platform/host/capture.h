#pragma once
// A capture watches the machine and writes one file. It opens its file before the run
// starts (so a file that cannot be written stops the run before anything happens) and
// is finished when the run ends, however it ends, so that the file is complete.

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/host/host_options.h"
#include "platform/host/machine.h"

namespace platform::host {

// A failure of the host itself (a file, a device, a missing program), with a message
// that names the thing and what to do.
struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Capture : public MachineObserver {
public:
    // Completes the file; throws HostError when that fails.
    virtual void finish() = 0;
};

// The sound captures: --wav FILE (16-bit PCM) and --dro FILE (DOSBox Raw OPL 2.0).
std::unique_ptr<Capture> make_wav_capture(const std::string& path);
std::unique_ptr<Capture> make_dro_capture(const std::string& path);

// --video FILE: an MP4 with sound, encoded by the ffmpeg program.
std::unique_ptr<Capture> make_video_capture(const std::string& path, const HostOptions& options);

// Where a run with no display and no capture records itself: PROGRAM-N.mp4 in the
// current folder, with the first N whose file does not exist yet.
std::string next_default_recording_path(const char* program_name);

// Opens path for writing in binary, or throws HostError naming the option and the file.
std::FILE* open_capture_file(const char* option, const std::string& path);

}  // namespace platform::host
