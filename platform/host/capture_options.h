#pragma once
// The captures the command line asks for, one row each: the option, its help, the value
// it takes, whether the capture takes the sound, and how it is opened. The options, the
// check that no two captures share a file, the opening of the captures and the decision
// to make sound all read this table, so a capture is added by adding its row.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/capture/capture.h"

namespace platform::pc::host {

struct CaptureOption;

// One capture asked for: its row, its file and, for a picture, its refresh.
struct CaptureRequest {
    const CaptureOption* option = nullptr;
    std::string path;
    int64_t refresh = 0;  // --png's N; 0 for a capture of the whole run
};

struct CaptureOption {
    const char* name;  // "--log"
    const char* help;  // its line in --help
    bool at_refresh;   // takes N:FILE (one refresh's picture), not FILE; may be given again
    bool takes_sound;  // the run makes sound for it
    std::unique_ptr<capture::Capture> (*open)(const CaptureRequest& request, const capture::VideoSettings& video);
};

// Every capture, in the order of --help, which is the order they are opened and finished.
std::span<const CaptureOption> capture_options();
const CaptureOption& capture_option(std::string_view name);

// What the option takes, as --help names it: "N:FILE" or "FILE".
constexpr const char* value_name(const CaptureOption& option) { return option.at_refresh ? "N:FILE" : "FILE"; }

// The captures asked for, each as its option and path, in the table's order.
std::vector<std::pair<std::string, std::string>> capture_files(const std::vector<CaptureRequest>& requests);

}  // namespace platform::pc::host
