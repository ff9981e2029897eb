#include "platform/host/host_options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>

namespace platform::host {
namespace {

constexpr int usage_error_status = 2;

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

std::string parse_png(const std::string& text, std::vector<PngRequest>& out) {
    PngRequest request;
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

std::string parse_video_size(const std::string& text, HostOptions& options) {
    unsigned width = 0, height = 0;
    char x = 0, tail = 0;
    if (std::sscanf(text.c_str(), "%u%c%u%c", &width, &x, &height, &tail) != 3 || x != 'x' || width < 320 ||
        height < 240 || width > 7680 || height > 4320 || width % 2 || height % 2)
        return "expected WIDTHxHEIGHT, even numbers from 320x240 to 7680x4320, got '" + text + "'";
    options.video.width = width;
    options.video.height = height;
    return {};
}

}  // namespace

ParsedOptions parse_host_options(const char* program_name, int argc, const char* const* argv) {
    ParsedOptions parsed;
    HostOptions& o = parsed.options;
    CLI::App app{std::string(program_name) + " on an emulated PC: a window with sound, or headless with captures.",
                 program_name};
    app.set_version_flag("--version", std::string(program_name) + " " PC_VERSION);

    std::vector<std::string> pngs, presses;
    std::string video_size;
    app.add_flag("--headless", o.headless, "Run without a window, at full speed");
    app.add_option("--log", o.log_path, "Write the run log (JSON Lines) to FILE")->type_name("FILE");
    app.add_option("--png", pngs, "Write the picture of refresh N as an indexed PNG")->type_name("N:FILE");
    app.add_option("--wav", o.wav_path, "Write the sound as a 16-bit PCM WAV file")->type_name("FILE");
    app.add_option("--dro", o.dro_path, "Write the OPL2 register writes as a DOSBox Raw OPL 2.0 file")
        ->type_name("FILE");
    app.add_option("--video", o.video_path, "Record the run as an MP4 video with sound (needs ffmpeg)")
        ->type_name("FILE");
    app.add_option("--video-size", video_size, "Size of the recorded video (default 1280x960)")
        ->type_name("WxH");
    app.add_flag("--video-lossless", o.video.lossless, "Record lossless video and sound, for archiving");
    app.add_option("--press", presses, "Make port 0x60 read scan code CODE from the start of refresh N on")
        ->type_name("N:CODE");
    app.add_option("--memory", o.memory_bytes, "Conventional memory free for the heap, in bytes")
        ->type_name("BYTES")
        ->check(CLI::Range(0u, 0x90000u));
    app.add_option("--opl", o.opl_core, "OPL2 emulation core")
        ->type_name("CORE")
        ->check(CLI::IsMember({"nuked", "ym3812"}));
    app.add_option("--scale", o.window.scale, "Open the window at N times 320x240")
        ->type_name("N")
        ->check(CLI::Range(1u, 16u));
    app.add_flag("--fullscreen", o.window.fullscreen, "Start in borderless fullscreen");
    app.add_flag("--exit-at-end", o.window.exit_at_end, "Close the window as soon as the program ends");

    try {
        app.parse(argc, argv);
        std::string problem;
        for (const auto& text : pngs)
            if (problem.empty()) problem = parse_png(text, o.pngs);
        if (!problem.empty()) throw CLI::ValidationError("--png", problem);
        for (const auto& text : presses)
            if (problem.empty()) problem = parse_press(text, o.presses);
        if (!problem.empty()) throw CLI::ValidationError("--press", problem);
        if (!video_size.empty()) problem = parse_video_size(video_size, o);
        if (!problem.empty()) throw CLI::ValidationError("--video-size", problem);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        parsed.exit_status = 0;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        parsed.exit_status = 0;
    } catch (const CLI::ParseError& error) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", program_name, error.what(), program_name);
        parsed.exit_status = usage_error_status;
    }
    return parsed;
}

}  // namespace platform::host
