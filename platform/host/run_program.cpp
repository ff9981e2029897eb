// The host's main routine: options, captures, front end, the program's run and the
// finishing of every capture however the run ended.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/capture/stop_wait.h"
#include "platform/host/console_output.h"
#include "platform/host/host_options.h"
#include "platform/host/stop_signals.h"
#include "platform/machine/machine.h"
#include "platform/platform.h"
#include "platform/window/window.h"

namespace platform {
namespace {

using namespace platform::pc;
using namespace platform::pc::host;

constexpr int host_error_status = 1;
constexpr int interrupted_status = 130;

struct OpenCapture {
    std::unique_ptr<capture::Capture> capture;
    int64_t refresh = 0;  // a picture's refresh, which a stopped run may never reach; 0: the whole run
};

// The programs' console lines go to standard error where a capture is written to
// standard output, so that they never land in the middle of its file.
std::FILE* console_stream(const HostOptions& options, const ConsoleOutput& standard_output) {
    for (const auto& request : options.captures)
        if (capture::is_standard_output(request.path)) return stderr;
    return standard_output.stream();
}

std::vector<OpenCapture> open_captures(const HostOptions& options) {
    std::vector<OpenCapture> captures;
    for (const CaptureRequest& request : options.captures)
        captures.push_back({request.option->open(request, options.video), request.refresh});
    return captures;
}

// Every capture as --help gives it ("--log FILE, --png N:FILE, ..."), for a line that
// names them all.
std::string capture_forms() {
    std::string forms;
    for (const CaptureOption& option : capture_options())
        forms += (forms.empty() ? "" : ", ") + std::string(option.name) + " " + value_name(option);
    return forms;
}

// Sound is made only where something takes it: the window of a program that plays any,
// or a capture with sound.
bool run_makes_sound(const Program& program, const HostOptions& options, bool in_window) {
    if (in_window && program.makes_sound) return true;
    return std::any_of(options.captures.begin(), options.captures.end(),
                       [](const CaptureRequest& request) { return request.option->takes_sound; });
}

// Finishes every capture, reporting each failure; false if any failed. A --png of a
// refresh that a stopped run never reached, and a capture whose reader a stopped run
// gave up on, are reported but are no failure: the run's status already says that it
// was stopped.
bool finish_captures(const char* name, std::vector<OpenCapture>& captures, bool run_stopped, int64_t refreshes) {
    bool all_finished = true;
    for (auto& open : captures) {
        try {
            open.capture->finish();
        } catch (const capture::CaptureCutShort& error) {
            std::fprintf(stderr, "%s: %s\n", name, error.what());
        } catch (const HostError& error) {
            std::fprintf(stderr, "%s: %s\n", name, error.what());
            const bool never_reached = run_stopped && open.refresh > refreshes;
            all_finished = all_finished && never_reached;
        }
    }
    return all_finished;
}

// Runs the program on the machine; gives its exit status, or nothing when it was stopped
// before it ended.
std::optional<int> run_on(Machine& machine, const Program& program, front_end::FrontEnd* front_end) {
    MachineScope scope(machine);
    try {
        program.entry();
        machine.terminate(0);
    } catch (const ProgramEnded& ended) {
        if (front_end) front_end->after_program_end(machine);
        return ended.exit_status;
    } catch (const RunStopped&) {}
    return std::nullopt;
}

void warn_of_window_options(const char* name, const HostOptions& options) {
    std::string ignored;
    if (options.window.scale) ignored += " --scale";
    if (options.window.fullscreen) ignored += " --fullscreen";
    if (options.window.exit_at_end) ignored += " --exit-at-end";
    if (!ignored.empty())
        std::fprintf(stderr, "%s: warning: ignoring%s, which only the window takes, with --headless\n", name,
                     ignored.c_str());
}

void warn_of_unused_presses(const char* name, const HostOptions& options, int64_t refreshes) {
    for (const auto& press : options.presses)
        if (press.refresh > refreshes)
            std::fprintf(stderr, "%s: warning: --press %lld:0x%02X was never made: the run ended at refresh %lld\n",
                         name, static_cast<long long>(press.refresh), press.scan_code,
                         static_cast<long long>(refreshes));
}

// The recording a run made of itself, in a line: where, how long and how large.
void report_default_recording(const char* name, const std::string& path, int64_t refreshes) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return;
    // Frame 0 before the first retrace, then one frame a refresh.
    const double seconds = to_seconds(retrace_start(refreshes + 1));
    std::fprintf(stderr, "%s: recorded %s: %.1f s, %.1f MB\n", name, shell_quoted(path).c_str(), seconds,
                 static_cast<double>(info.st_size) / 1e6);
}

// The console's text goes to standard output, which may have been closed under the run
// (a pipe whose reader has gone) or filled (a full disk, a size limit); false, with a
// line on stderr giving the system's reason, when text was lost.
bool console_output_written(const char* name, ConsoleOutput& standard_output) {
    const std::string why = standard_output.lost_because();
    if (why.empty()) return true;
    std::fprintf(stderr, "%s: the console text was lost: standard output could not be written: %s\n", name,
                 why.c_str());
    return false;
}

// Standard input, output and error each take a descriptor before anything else opens
// one, so that a file the run opens never gets number 0, 1 or 2 and the console text or a
// warning meant for a closed one. A closed one is given /dev/null the other way round
// (output and error for reading), so that writes to it still fail as on a closed one.
void hold_standard_descriptors() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        // The lowest free number is fd itself, as those below it are open.
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    }
}

int run_on_host(const Program& program, int argc, char** argv) {
    handle_signals(program.name);
    hold_standard_descriptors();
    const ParsedOptions parsed = parse_host_options(program, argc, argv);
    // A stop while the options were checked ends the run before anything is made.
    if (stop_signal_received()) return interrupted_status;
    if (parsed.exit_status) return *parsed.exit_status;
    HostOptions options = parsed.options;
    if (options.headless) warn_of_window_options(program.name, options);

    ConsoleOutput standard_output;
    Machine machine(MachineConfig{options.memory_bytes, console_stream(options, standard_output)});
    const StopSignals signals(machine);
    std::vector<OpenCapture> captures;
    std::unique_ptr<front_end::FrontEnd> front_end;
    bool records_itself = false;
    try {
        if (!options.headless) {
            std::string why_not;
            front_end = window::open_window(program, options.window, machine, why_not);
            if (!front_end) {
                std::fprintf(stderr, "%s: no display could be opened (%s); running headless\n", program.name,
                             why_not.c_str());
                // Without a display and without captures the run records itself, so
                // that there is always something to watch.
                if (options.captures.empty()) {
                    options.captures.push_back(
                        {&capture_option("--video"), capture::next_default_recording_path(program.name)});
                    records_itself = true;
                    std::fprintf(stderr, "%s: recording to %s\n", program.name,
                                 shell_quoted(options.captures.back().path).c_str());
                }
            }
        }
        captures = open_captures(options);
        if (run_makes_sound(program, options, front_end != nullptr))
            machine.set_opl_chip(make_opl_chip(options.opl_core));
    } catch (const HostError& error) {
        std::fprintf(stderr, "%s: %s\n", program.name, error.what());
        // A named pipe's open that a stop cut short: the run was stopped before it began.
        return signals.received() ? interrupted_status : host_error_status;
    }
    for (auto& open : captures) machine.add_observer(open.capture.get());
    if (front_end) machine.add_observer(front_end.get());
    for (const auto& press : options.presses) machine.schedule_key(press.refresh, press.scan_code);

    const std::optional<int> ended = run_on(machine, program, front_end.get());
    const int64_t refreshes = machine.retraces_started();
    // A signal stops the run, or ends the wait of a front end after the program's end.
    const bool interrupted = !ended || signals.received();
    front_end.reset();
    if (ended) warn_of_unused_presses(program.name, options, refreshes);

    const bool captures_finished = finish_captures(program.name, captures, !ended, refreshes);
    captures.clear();
    if (captures_finished && records_itself)
        report_default_recording(program.name, options.captures.back().path, refreshes);
    if (options.headless && options.captures.empty())
        std::fprintf(stderr,
                     "%s: nothing was recorded: a headless run keeps only what a capture writes (%s; see %s)\n",
                     program.name, capture_forms().c_str(), parsed.help_command.c_str());
    const bool console_written = console_output_written(program.name, standard_output);
    if (!captures_finished || !console_written) return host_error_status;
    return interrupted ? interrupted_status : *ended;
}

}  // namespace

// Anything the host did not foresee (no memory left, a folder gone from under the run)
// ends the run in one line too, after the captures' temporary files have been removed
// on the way out.
int run_program(const Program& program, int argc, char** argv) {
    try {
        return run_on_host(program, argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory: the host could not allocate what the run needs\n", program.name);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: the host failed: %s\n", program.name, error.what());
    }
    return host_error_status;
}

}  // namespace platform
