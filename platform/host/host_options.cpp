#include "platform/host/host_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>

#include "platform/programs.h"

namespace platform::pc::host {
namespace {

constexpr int usage_error_status = 2;

// Set by a script that starts the programs by name (run.sh sets it to itself), so that
// messages give the command the user types: "./run.sh flag --help".
constexpr const char* launcher_variable = "PC_LAUNCHER";

// A program's name among the arguments left over after the options: a user who meant
// to run that program named it after its options, where it is taken for a stray word.
std::string misplaced_program_name(const std::vector<std::string>& extras) {
    for (const std::string& extra : extras)
        for (const char* name : program_names)
            if (extra == name) return extra;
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

std::string take_capture(const CaptureOption& option, const std::string& text, std::vector<CaptureRequest>& out) {
    CaptureRequest request{&option, text};
    if (option.at_refresh && (!split_refresh(text, request.refresh, request.path) || request.path.empty()))
        return "expected N:FILE with a refresh number N from 1, got " + shell_quoted(text);
    out.push_back(std::move(request));
    return {};
}

std::string take_press(const std::string& text, std::vector<KeyPress>& out) {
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
    return "expected N:CODE with a refresh number N from 1 and a hex scan code such as 0x01, got " + shell_quoted(text);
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

std::string take_bounded(const std::string& text, uint32_t lowest, uint32_t highest, uint32_t& out) {
    const auto value = parse_number(text);
    if (!value) return shell_quoted(text) + " is not a number";
    // Only digits reach here, which need no quotes.
    if (*value < lowest || *value > highest)
        return text + " is out of range (" + std::to_string(lowest) + " to " + std::to_string(highest) + ")";
    out = static_cast<uint32_t>(*value);
    return {};
}

std::string take_video_size(const std::string& text, capture::VideoSettings& video) {
    const auto x = text.find('x');
    const bool digits_only = x != std::string::npos && text.find_first_not_of("0123456789x") == std::string::npos;
    const auto width = digits_only ? parse_number(std::string_view(text).substr(0, x)) : std::nullopt;
    const auto height = digits_only ? parse_number(std::string_view(text).substr(x + 1)) : std::nullopt;
    if (!width || !height || *width < 320 || *height < 240 || *width > 7680 || *height > 4320 || *width % 2 ||
        *height % 2)
        return "expected WIDTHxHEIGHT, even numbers from 320x240 to 7680x4320, got " + shell_quoted(text);
    video.width = static_cast<uint32_t>(*width);
    video.height = static_cast<uint32_t>(*height);
    return {};
}

std::string take_opl_core(const std::string& text, std::string& out) {
    for (const OplCore& core : opl_cores())
        if (text == core.name) {
            out = text;
            return {};
        }
    return "there is no core " + shell_quoted(text) + ": use " + opl_core_names(true);
}

// What an option that takes a value of this kind needs, for a message.
std::string what_it_needs(const std::string& kind) { return kind == "FILE" ? "a file name" : "a value (" + kind + ")"; }

enum class Times { once, repeatable };

// An option that takes a value, with its rule: `take` checks each value given and keeps
// it, giving what is wrong with it or nothing. An empty value, and a second one where
// the option is given once, are refused here for every option alike.
void add_value_option(CLI::App& app, const std::string& name, const std::string& kind, const std::string& help,
                      Times times, std::function<std::string(const std::string&)> take) {
    const CLI::callback_t check_each = [name, kind, times, take = std::move(take)](const CLI::results_t& values) {
        if (times == Times::once && values.size() > 1)
            throw CLI::ValidationError(name + " is given " + std::to_string(values.size()) + " times: give it once");
        for (const std::string& value : values) {
            if (value.empty()) throw CLI::ValidationError(name + " needs " + what_it_needs(kind));
            const std::string problem = take(value);
            if (!problem.empty()) throw CLI::ValidationError(name, problem);
        }
        return true;
    };
    CLI::Option* option = app.add_option(name, check_each, help)->type_name(kind);
    if (times == Times::repeatable) {
        option->expected(1, -1)->allow_extra_args();  // --png 5:a.png 9:b.png, as --png given twice
    } else {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);  // counted above, in the project's words
    }
}

void add_options(CLI::App& app, HostOptions& o) {
    app.add_flag("--headless", o.headless, "Run without a window, at full speed");
    for (const CaptureOption& capture : capture_options())
        add_value_option(app, capture.name, value_name(capture), capture.help,
                         capture.at_refresh ? Times::repeatable : Times::once,
                         [&o, &capture](const std::string& text) { return take_capture(capture, text, o.captures); });
    add_value_option(app, "--video-size", "WxH", "Size of the recorded video (default 640x480)", Times::once,
                     [&o](const std::string& text) { return take_video_size(text, o.video); });
    app.add_flag("--video-lossless", o.video.lossless, "Record lossless video and sound, for archiving");
    add_value_option(app, "--press", "N:CODE",
                     "Make port 0x60 read scan code CODE (hexadecimal, 0x01) from the start of refresh N on",
                     Times::repeatable, [&o](const std::string& text) { return take_press(text, o.presses); });
    add_value_option(app, "--memory", "BYTES",
                     "Conventional memory free for the heap, in bytes, decimal or 0x hex (default 589824, 576 KiB)",
                     Times::once,
                     [&o](const std::string& text) { return take_bounded(text, 0, 0x90000, o.memory_bytes); });
    add_value_option(app, "--opl", "CORE", "OPL2 emulation core: " + opl_core_names(true), Times::once,
                     [&o](const std::string& text) { return take_opl_core(text, o.opl_core); });
    add_value_option(app, "--scale", "N", "Open the window at N times 320x240, N from 1 to 16 (default 1280x960)",
                     Times::once, [&o](const std::string& text) { return take_bounded(text, 1, 16, o.window.scale); });
    app.add_flag("--fullscreen", o.window.fullscreen, "Start in borderless fullscreen");
    app.add_flag("--exit-at-end", o.window.exit_at_end, "Close the window as soon as the program ends");
}

size_t edit_distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), size_t{0});
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The long option a mistyped word most likely means ("--headless" for "headles"), or
// empty where none is close.
std::string likely_option(const CLI::App& app, std::string_view word) {
    constexpr size_t farthest = 2;
    std::string likely;
    size_t nearest = farthest + 1;
    for (const CLI::Option* option : app.get_options())
        for (const std::string& name : option->get_lnames())
            if (const size_t distance = edit_distance(word, name); distance < nearest) {
                nearest = distance;
                likely = "--" + name;
            }
    return likely;
}

// The option an argument names ("--log", "--log=FILE", "-h"), or nothing.
const CLI::Option* named_option(const CLI::App& app, const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") return nullptr;
    return app.get_option_no_throw(arg.substr(0, arg.find('=')));
}

// A word after one dash ("-headless"), which the option library reads as -h followed by
// letters, so that it prints the help and ends as if all were well.
bool single_dash_word(const std::string& arg) { return arg.size() > 2 && arg[0] == '-' && arg[1] != '-'; }

// An argument that names an option, in either spelling, or ends the options ("--"),
// where a value should be.
bool looks_like_option(const CLI::App& app, const std::string& arg) {
    return arg == "--" || named_option(app, arg) || (single_dash_word(arg) && named_option(app, "-" + arg));
}

std::string single_dash_problem(const CLI::App& app, const std::string& arg) {
    const std::string likely = likely_option(app, std::string_view(arg).substr(1, arg.find('=') - 1));
    return shell_quoted(arg) +
           " is not an option: " + (likely.empty() ? "options start with two dashes" : "did you mean " + likely + "?");
}

// What is wrong with the value of the option that takes one at args[i], or empty; i is
// moved past a value given as the next argument. A value that is an option would be
// taken as given ("--log --headless" would write a file named --headless).
std::string value_problem(const CLI::App& app, const CLI::Option& option, const std::vector<std::string>& args,
                          size_t& i) {
    std::string needs = option.get_name() + " needs " + what_it_needs(option.get_type_name());
    const std::string& arg = args[i];
    if (arg.find('=') != std::string::npos) return arg.back() == '=' ? needs : std::string();
    if (i + 1 == args.size()) return needs;
    const std::string& value = args[++i];
    if (!looks_like_option(app, value)) return {};
    needs +=
        option.get_type_name() == "FILE" ? "; to name a file that starts with a dash, write ./" : ", not the option ";
    return needs += value;
}

// The first argument that the option library would take wrongly, or answer in words of
// its own: a word after one dash, a flag given a value, an option without its value.
// Empty where there is none.
std::string misused_argument(const CLI::App& app, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        const std::string& arg = args[i];
        const CLI::Option* option = named_option(app, arg);
        std::string problem;
        if (!option) {
            if (single_dash_word(arg)) problem = single_dash_problem(app, arg);
        } else if (option->get_expected_max() == 0) {  // a flag
            if (arg.find('=') != std::string::npos) problem = option->get_name() + " takes no value";
        } else {
            problem = value_problem(app, *option, args, i);
        }
        if (!problem.empty()) return problem;
    }
    return {};
}

// Arguments no option took, in the project's words.
std::string unexpected_arguments(const CLI::App& app, const std::vector<std::string>& extras) {
    std::string words;
    for (const std::string& extra : extras) words += " " + shell_quoted(extra);
    std::string problem = (extras.size() > 1 ? "unexpected arguments" : "unexpected argument") + words;
    const std::string& first = extras.front();
    if (first.starts_with("--")) {
        const std::string likely = likely_option(app, std::string_view(first).substr(2, first.find('=') - 2));
        if (!likely.empty()) problem += ": did you mean " + likely + "?";
    }
    return problem;
}

// The command of the launcher that started the program by its name, as it is typed;
// empty where none did.
std::string launcher_command() {
    const char* launcher = std::getenv(launcher_variable);
    return launcher && *launcher ? command_word(launcher) : std::string();
}

// The command that starts the program as the user typed it: the launcher's, or the
// program's path as given.
std::string typed_command(const char* program_name, const char* argv0) {
    const std::string launcher = launcher_command();
    if (!launcher.empty()) return launcher + " " + program_name;
    return command_word(argv0 && *argv0 ? argv0 : program_name);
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
           "Ctrl+\\, SIGTERM or SIGHUP, or the window closed; 128+N: ended by signal N, the\n"
           "captures not yet complete removed.\n";
    // clang-format on
}

void report_usage_error(const CLI::App& app, const CLI::ParseError& error, const char* program_name,
                        const char* argv0) {
    const bool extras = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
    const std::string misplaced = extras ? misplaced_program_name(app.remaining()) : "";
    if (!misplaced.empty()) {
        // Only a launcher starts a program by the name given first.
        const std::string launcher = launcher_command();
        const std::string example = launcher.empty() ? "" : " (" + launcher + " " + misplaced + " OPTIONS)";
        std::fprintf(stderr, "%s: '%s' came after the options: the program's name comes first%s\n", program_name,
                     misplaced.c_str(), example.c_str());
        return;
    }
    const std::string problem = extras ? unexpected_arguments(app, app.remaining()) : error.what();
    std::fprintf(stderr, "%s: %s (see %s --help)\n", program_name, problem.c_str(),
                 typed_command(program_name, argv0).c_str());
}

}  // namespace

ParsedOptions parse_host_options(const Program& program, int argc, const char* const* argv) {
    const char* program_name = program.name;
    ParsedOptions parsed;
    parsed.help_command = typed_command(program_name, argc > 0 ? argv[0] : nullptr) + " --help";
    HostOptions& o = parsed.options;
    const std::string window = program.makes_sound ? "a window with sound" : "a window";
    CLI::App app{std::string(program_name) + " on an emulated PC: " + window + ", or headless with captures.",
                 program_name};
    app.footer(help_footer(program_name));
    // The help flag is the first option whose rule runs, so that it is answered however
    // wrong the options beside it are.
    app.set_help_flag();
    app.add_flag_callback(
        "-h,--help", [] { throw CLI::CallForHelp(); }, "Print this help message and exit");
    app.set_version_flag("--version", std::string(program_name) + " " PC_VERSION);
    add_options(app, o);

    try {
        const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
        const std::string misused = misused_argument(app, args);
        if (!misused.empty()) throw CLI::ValidationError(misused);
        app.parse(argc, argv);
        // The one rule across options: each capture has a file of its own.
        const std::string shared = capture::shared_capture_file(capture_files(o.captures));
        if (!shared.empty()) throw CLI::ValidationError(shared);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        parsed.exit_status = 0;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        parsed.exit_status = 0;
    } catch (const CLI::ParseError& error) {
        report_usage_error(app, error, program_name, argc > 0 ? argv[0] : nullptr);
        parsed.exit_status = usage_error_status;
    }
    return parsed;
}

}  // namespace platform::pc::host
