#pragma once
// The host's own command line, the same for every program (the programs read none).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/host/capture_options.h"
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
    std::vector<CaptureRequest> captures;  // in the order of capture_options()
    std::vector<KeyPress> presses;
    uint32_t memory_bytes = 0x90000;  // 576 KiB of conventional memory free for the heap
    std::string opl_core = opl_cores().front().name;
    capture::VideoSettings video;
    window::WindowSettings window;
};

struct ParsedOptions {
    HostOptions options;
    std::optional<int> exit_status;  // set where the process ends at once (help, version, error)
    std::string help_command;        // the help as the user types it: "./run.sh flag --help"
};

// Parses argv; on --help or --version prints to stdout, on an error prints one line to
// stderr, and then gives the exit status to end with.
// The help names the program and says whether its window has sound.
ParsedOptions parse_host_options(const Program& program, int argc, const char* const* argv);

}  // namespace platform::pc::host
