// The host's main routine: options, captures, front end, the program's run and the
// finishing of every capture however the run ended.

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/window/window.h"
#include "platform/host/host_options.h"
#include "platform/machine/machine.h"
#include "platform/capture/png_capture.h"
#include "platform/capture/run_log.h"
#include "platform/platform.h"

namespace platform {
namespace {

using namespace platform::host;

constexpr int host_error_status = 1;
constexpr int interrupted_status = 130;

Machine* signalled_machine = nullptr;

extern "C" void stop_on_signal(int) {
    if (signalled_machine) signalled_machine->request_stop();
}

bool asks_for_capture(const HostOptions& options) {
    return !options.log_path.empty() || !options.wav_path.empty() || !options.dro_path.empty() ||
           !options.video_path.empty() || !options.pngs.empty();
}

std::vector<std::unique_ptr<Capture>> open_captures(const HostOptions& options) {
    std::vector<std::unique_ptr<Capture>> captures;
    if (!options.log_path.empty()) captures.push_back(std::make_unique<RunLog>(options.log_path));
    for (const auto& request : options.pngs) captures.push_back(std::make_unique<PngCapture>(request));
    if (!options.wav_path.empty()) captures.push_back(make_wav_capture(options.wav_path));
    if (!options.dro_path.empty()) captures.push_back(make_dro_capture(options.dro_path));
    if (!options.video_path.empty()) captures.push_back(make_video_capture(options.video_path, options.video));
    return captures;
}

// Finishes every capture, reporting each failure; false if any failed.
bool finish_captures(const char* name, std::vector<std::unique_ptr<Capture>>& captures) {
    bool all_finished = true;
    for (auto& capture : captures) {
        try {
            capture->finish();
        } catch (const HostError& error) {
            std::fprintf(stderr, "%s: %s\n", name, error.what());
            all_finished = false;
        }
    }
    return all_finished;
}

// Runs the program on the machine; gives its exit status, or 130 when it was stopped.
int run_on(Machine& machine, const Program& program, FrontEnd* front_end) {
    MachineScope scope(machine);
    signalled_machine = &machine;
    std::signal(SIGINT, stop_on_signal);
    std::signal(SIGTERM, stop_on_signal);
    int status = interrupted_status;
    try {
        program.entry();
        machine.terminate(0);
    } catch (const ProgramEnded& ended) {
        status = ended.exit_status;
        if (front_end) front_end->after_program_end(machine);
    } catch (const RunStopped&) {
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    signalled_machine = nullptr;
    return status;
}

}  // namespace

int run_program(const Program& program, int argc, char** argv) {
    const ParsedOptions parsed = parse_host_options(program.name, argc, argv);
    if (parsed.exit_status) return *parsed.exit_status;
    HostOptions options = parsed.options;

    Machine machine(MachineConfig{options.memory_bytes, stdout});
    std::vector<std::unique_ptr<Capture>> captures;
    std::unique_ptr<FrontEnd> front_end;
    try {
        if (!options.headless) {
            std::string why_not;
            front_end = open_window(program, options.window, machine, why_not);
            if (!front_end) {
                std::fprintf(stderr, "%s: no display could be opened (%s); running headless\n", program.name,
                             why_not.c_str());
                // Without a display and without captures the run records itself, so
                // that there is always something to watch.
                if (!asks_for_capture(options)) {
                    options.video_path = next_default_recording_path(program.name);
                    std::fprintf(stderr, "%s: recording to %s\n", program.name, options.video_path.c_str());
                }
            }
        }
        captures = open_captures(options);
        if (front_end || !options.wav_path.empty() || !options.video_path.empty())
            machine.set_opl_chip(make_opl_chip(options.opl_core));
    } catch (const HostError& error) {
        std::fprintf(stderr, "%s: %s\n", program.name, error.what());
        return host_error_status;
    }
    for (auto& capture : captures) machine.add_observer(capture.get());
    if (front_end) machine.add_observer(front_end.get());
    for (const auto& press : options.presses) machine.schedule_key(press.refresh, press.scan_code);

    const int status = run_on(machine, program, front_end.get());
    front_end.reset();
    return finish_captures(program.name, captures) ? status : host_error_status;
}

}  // namespace platform
