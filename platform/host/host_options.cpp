#include "platform/host/host_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace platform::pc::host {
namespace {

constexpr int usage_error_status = 2;

// A program's name among the arguments left over after the options: a user who meant
// to run that program named it after its options, where it is taken for a stray word.
std::string misplaced_program_name(const std::vector<std::string>& extras) {
    for (const std::string& extra : extras)
        if (extra == "intro" || extra == "flag" || extra == "trails") return extra;
    return {};
}

// "N:REST" with N a refresh number from 1; gives N and REST.
bool split_refresh(const std::string& text, int64_t& refresh, std::string& rest) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    const char* first = text.data();
    const auto [end, error] = std::from_chars(first, first + colon, refresh);
    if (error != std::errc{} || end != first + colon || refresh < 1) return false;
    rest = text.substr(colon + 1);
    return true;
}

std::string parse_png(const std::string& text, std::vector<capture::PngRequest>& out) {
    capture::PngRequest request;
    if (!split_refresh(text, request.refresh, request.path) || request.path.empty())
        return "expected N:FILE with a refresh number N from 1, got '" + text + "'";
    out.push_back(request);
    return {};
}

std::string parse_press(const std::string& text, std::vector<KeyPress>& out) {
    KeyPress press;
    std::string code;
    unsigned value = 0;
    const bool refresh_ok = split_refresh(text, press.refresh, code);
    const bool hex_form = code.size() > 2 && code[0] == '0' && (code[1] == 'x' || code[1] == 'X');
    if (refresh_ok && hex_form) {
        const char* first = code.data() + 2;
        const auto [end, error] = std::from_chars(first, code.data() + code.size(), value, 16);
        if (error == std::errc{} && end == code.data() + code.size() && value <= 0xFF) {
            press.scan_code = static_cast<uint8_t>(value);
            out.push_back(press);
            return {};
        }
    }
    return "expected N:CODE with a refresh number N from 1 and a hex scan code such as 0x01, got '" + text + "'";
}

// A whole number in decimal, or in hex after 0x, with nothing around it. One too large
// for 64 bits gives the largest value, which is out of every range an option takes.
std::optional<uint64_t> parse_number(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) return std::numeric_limits<uint64_t>::max();
    if (error != std::errc{}) return std::nullopt;
    return value;
}

std::string parse_bounded(const std::string& text, uint32_t lowest, uint32_t highest, uint32_t& out) {
    const auto value = parse_number(text);
    if (!value) return "'" + text + "' is not a number";
    if (*value < lowest || *value > highest)
        return text + " is out of range (" + std::to_string(lowest) + " to " + std::to_string(highest) + ")";
    out = static_cast<uint32_t>(*value);
    return {};
}

std::string parse_video_size(const std::string& text, HostOptions& options) {
    const auto x = text.find('x');
    const bool digits_only = x != std::string::npos && text.find_first_not_of("0123456789x") == std::string::npos;
    const auto width = digits_only ? parse_number(std::string_view(text).substr(0, x)) : std::nullopt;
    const auto height = digits_only ? parse_number(std::string_view(text).substr(x + 1)) : std::nullopt;
    if (!width || !height || *width < 320 || *height < 240 || *width > 7680 || *height > 4320 || *width % 2 ||
        *height % 2)
        return "expected WIDTHxHEIGHT, even numbers from 320x240 to 7680x4320, got '" + text + "'";
    options.video.width = static_cast<uint32_t>(*width);
    options.video.height = static_cast<uint32_t>(*height);
    return {};
}

std::string help_footer(const std::string& program_name) {
    // clang-format off
    return "CODE is a scan code in hexadecimal (XT set 1): 0x01 is Esc pressed, 0x81 its release.\n"
           "In the window, keys the program never sees: Pause or F9 pauses and goes on; F10, while\n"
           "paused, shows the next refresh; F12 saves the picture shown as " + program_name + "-N.png in the\n"
           "current folder (the bytes of --png N); F11 or Alt+Enter is fullscreen.\n"
           "Where no display can be opened and no capture is asked for, the run records itself\n"
           "to " + program_name + "-N.mp4 in the current folder, with the first N not taken.\n"
           "Exit status: the program's own when it ends (0: a normal end); 1: a capture or the\n"
           "host failed (the message says which); 2: a bad option; 130: stopped by Ctrl+C,\n"
           "SIGTERM or SIGHUP, or the window closed.\n";
    // clang-format on
}

// An option given an empty value is a usage error, as much as one given a wrong value:
// gives it, or an empty message.
std::string empty_value_problem(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        const auto& values = option->results();
        if (option->get_type_size() == 0 || std::find(values.begin(), values.end(), "") == values.end()) continue;
        const std::string& kind = option->get_type_name();
        return option->get_name() + " needs " + (kind == "FILE" ? "a file name" : "a value (" + kind + ")");
    }
    return {};
}

}  // namespace

std::vector<std::pair<std::string, std::string>> capture_files(const HostOptions& o) {
    std::vector<std::pair<std::string, std::string>> files;
    const std::pair<const char*, const std::string*> named[] = {
        {"--log", &o.log_path}, {"--wav", &o.wav_path}, {"--dro", &o.dro_path}, {"--video", &o.video_path}};
    for (const auto& [option, path] : named)
        if (!path->empty()) files.emplace_back(option, *path);
    for (const auto& png : o.pngs) files.emplace_back("--png", png.path);
    return files;
}

ParsedOptions parse_host_options(const Program& program, int argc, const char* const* argv) {
    const char* program_name = program.name;
    ParsedOptions parsed;
    HostOptions& o = parsed.options;
    const std::string window = program.makes_sound ? "a window with sound" : "a window";
    CLI::App app{std::string(program_name) + " on an emulated PC: " + window + ", or headless with captures.",
                 program_name};
    app.footer(help_footer(program_name));
    app.set_version_flag("--version", std::string(program_name) + " " PC_VERSION);

    std::vector<std::string> pngs, presses;
    std::string video_size, memory, scale;
    app.add_flag("--headless", o.headless, "Run without a window, at full speed");
    app.add_option("--log", o.log_path, "Write the run log (JSON Lines) to FILE")->type_name("FILE");
    app.add_option("--png", pngs, "Write the picture of refresh N as an indexed PNG")->type_name("N:FILE");
    app.add_option("--wav", o.wav_path, "Write the sound as a 16-bit PCM WAV file")->type_name("FILE");
    app.add_option("--dro", o.dro_path, "Write the OPL2 register writes as a DOSBox Raw OPL 2.0 file")
        ->type_name("FILE");
    app.add_option("--video", o.video_path, "Record the run as an MP4 video with sound (needs ffmpeg)")
        ->type_name("FILE");
    app.add_option("--video-size", video_size, "Size of the recorded video (default 640x480)")->type_name("WxH");
    app.add_flag("--video-lossless", o.video.lossless, "Record lossless video and sound, for archiving");
    app.add_option("--press", presses,
                   "Make port 0x60 read scan code CODE (hexadecimal, 0x01) from the start of refresh N on")
        ->type_name("N:CODE");
    app.add_option("--memory", memory,
                   "Conventional memory free for the heap, in bytes, decimal or 0x hex (default 589824, 576 KiB)")
        ->type_name("BYTES");
    std::vector<std::string> opl_core_choices;
    for (const OplCore& core : opl_cores()) opl_core_choices.emplace_back(core.name);
    app.add_option("--opl", o.opl_core, "OPL2 emulation core: " + opl_core_names(true))
        ->type_name("CORE")
        ->check(CLI::IsMember(opl_core_choices));
    app.add_option("--scale", scale, "Open the window at N times 320x240, N from 1 to 16 (default 1280x960)")
        ->type_name("N");
    app.add_flag("--fullscreen", o.window.fullscreen, "Start in borderless fullscreen");
    app.add_flag("--exit-at-end", o.window.exit_at_end, "Close the window as soon as the program ends");

    try {
        app.parse(argc, argv);
        std::string problem = empty_value_problem(app);
        if (!problem.empty()) throw CLI::ValidationError(problem);
        for (const auto& text : pngs)
            if (problem.empty()) problem = parse_png(text, o.pngs);
        if (!problem.empty()) throw CLI::ValidationError("--png", problem);
        for (const auto& text : presses)
            if (problem.empty()) problem = parse_press(text, o.presses);
        if (!problem.empty()) throw CLI::ValidationError("--press", problem);
        if (!video_size.empty()) problem = parse_video_size(video_size, o);
        if (!problem.empty()) throw CLI::ValidationError("--video-size", problem);
        if (!memory.empty()) problem = parse_bounded(memory, 0, 0x90000, o.memory_bytes);
        if (!problem.empty()) throw CLI::ValidationError("--memory", problem);
        if (!scale.empty()) problem = parse_bounded(scale, 1, 16, o.window.scale);
        if (!problem.empty()) throw CLI::ValidationError("--scale", problem);
        problem = capture::shared_capture_file(capture_files(o));
        if (!problem.empty()) throw CLI::ValidationError(problem);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        parsed.exit_status = 0;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        parsed.exit_status = 0;
    } catch (const CLI::ParseError& error) {
        const std::string misplaced =
            dynamic_cast<const CLI::ExtrasError*>(&error) ? misplaced_program_name(app.remaining()) : "";
        if (misplaced.empty())
            std::fprintf(stderr, "%s: %s (see %s --help)\n", program_name, error.what(), program_name);
        else
            std::fprintf(stderr,
                         "%s: '%s' came after the options: the program's name comes first (./run.sh %s OPTIONS)\n",
                         program_name, misplaced.c_str(), misplaced.c_str());
        parsed.exit_status = usage_error_status;
    }
    return parsed;
}

}  // namespace platform::pc::host
