// Where a run with no display and no capture records itself, and the new files of a
// name not taken that it and the window's saved pictures are made under.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "platform/capture/capture.h"
#include "platform/capture/leftovers.h"

namespace platform::pc::capture {
namespace {

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/bin:/usr/bin");  // as posix_spawnp searches
    for (std::string folder; std::getline(folders, folder, ':');)
        if (access(((folder.empty() ? "." : folder) + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

}  // namespace

// The file is claimed by creating it, empty, only if it does not exist yet: two runs
// started at once in the same folder never pick the same name, and nothing that was
// there is ever overwritten.
std::string claim_new_file(const std::function<std::string(int)>& name, const char* failure, const char* hint) {
    for (int n = 1;; ++n) {
        std::string path = name(n);
        int fd = -1;
        {
            // Taken back, while still empty, by a signal that ends the run at once.
            const SignalsHeldOff held_off;
            const int note = note_leftover_file(AT_FDCWD, path, true);
            fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0) forget_leftover_file(note);  // keeps errno, as free() does
        }
        if (fd >= 0) {
            note_claimed_file(fd);  // so that a capture that fails takes its name back
            close(fd);
            return path;
        }
        if (errno != EEXIST)
            throw HostError(std::string(failure) + " " + shell_quoted(path) + " in the current folder: " +
                            std::strerror(errno) + " (" + hint + ")");
    }
}

std::string next_default_recording_path(const char* program_name) {
    // Said before anything is claimed or announced: the user asked for no video.
    if (!on_path("ffmpeg"))
        throw HostError("a run with no display records itself to " + std::string(program_name) +
                        "-N.mp4, which needs the ffmpeg program: install it (sudo apt-get install ffmpeg, or "
                        "scripts/install-deps), or give --headless to run with no recording");
    return claim_new_file([&](int n) { return std::string(program_name) + "-" + std::to_string(n) + ".mp4"; },
                          "cannot record to", "run where you can write, or give --video FILE");
}

}  // namespace platform::pc::capture
