#pragma once
// The host's own command line, the same for every program (the programs read none).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/machine/opl_chip.h"
#include "platform/platform.h"
#include "platform/window/window.h"

namespace platform::pc::host {

struct KeyPress {
    int64_t refresh = 0;
    uint8_t scan_code = 0;
};

struct HostOptions {
    bool headless = false;
    std::string log_path;
    std::string wav_path;
    std::string dro_path;
    std::string video_path;
    std::vector<capture::PngRequest> pngs;
    std::vector<KeyPress> presses;
    uint32_t memory_bytes = 0x90000;  // 576 KiB of conventional memory free for the heap
    std::string opl_core = opl_cores().front().name;
    capture::VideoSettings video;
    window::WindowSettings window;
};

struct ParsedOptions {
    HostOptions options;
    std::optional<int> exit_status;  // set where the process ends at once (help, version, error)
};

// The file captures asked for, each as its option and path, in the order above.
std::vector<std::pair<std::string, std::string>> capture_files(const HostOptions& options);

// Parses argv; on --help or --version prints to stdout, on an error prints one line to
// stderr, and then gives the exit status to end with.
// The help names the program and says whether its window has sound.
ParsedOptions parse_host_options(const Program& program, int argc, const char* const* argv);

}  // namespace platform::pc::host
