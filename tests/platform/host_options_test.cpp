// The host's command line: what it accepts, and the usage errors that end a run at once.

#include "platform/host/host_options.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::pc::host::HostOptions;
using platform::pc::host::parse_host_options;
using platform::pc::host::ParsedOptions;

ParsedOptions parse(std::vector<std::string> args, const std::string& argv0 = "intro") {
    args.insert(args.begin(), argv0);
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const auto& arg : args) argv.push_back(arg.c_str());
    return parse_host_options({.name = "intro", .entry = nullptr, .makes_sound = true}, static_cast<int>(argv.size()),
                              argv.data());
}

// The line a parse says on stderr, and its status.
struct Said {
    std::optional<int> status;
    std::string line;
};
Said parse_saying(const std::vector<std::string>& args, const std::string& argv0 = "intro") {
    testing::internal::CaptureStderr();
    const auto status = parse(args, argv0).exit_status;
    return {status, testing::internal::GetCapturedStderr()};
}

// The captures come in the table's order (as --help lists them), each option's in the
// order given.
TEST(HostOptions, CapturesAndPressesAreParsed) {
    const ParsedOptions parsed =
        parse({"--headless", "--png", "600:b.png", "--wav", "a.wav", "--log", "a.jsonl", "--png", "12:a.png", "--press",
               "3:0x01", "--press", "9:0x81", "--memory", "100000"});
    ASSERT_FALSE(parsed.exit_status);
    const auto& o = parsed.options;
    EXPECT_TRUE(o.headless);
    std::vector<std::string> captures;
    for (const auto& request : o.captures)
        captures.push_back(std::string(request.option->name) + " " + std::to_string(request.refresh) + " " +
                           request.path);
    EXPECT_EQ(captures,
              (std::vector<std::string>{"--log 0 a.jsonl", "--png 600 b.png", "--png 12 a.png", "--wav 0 a.wav"}));
    ASSERT_EQ(o.presses.size(), 2u);
    EXPECT_EQ(o.presses[0].refresh, 3);
    EXPECT_EQ(o.presses[0].scan_code, 0x01);
    EXPECT_EQ(o.presses[1].scan_code, 0x81);
    EXPECT_EQ(o.memory_bytes, 100000u);
    EXPECT_EQ(parse({"--memory", "0x10000"}).options.memory_bytes, 0x10000u);
    EXPECT_EQ(parse({"--scale", "3"}).options.window.scale, 3u);
    EXPECT_EQ(parse({"--video-size", "640x480"}).options.video.height, 480u);
    EXPECT_EQ(parse({"--opl", "ym3812"}).options.opl_core, "ym3812");
}

// Each range is accepted at both of its ends; the values just past them are refused in
// UsageErrorsEndWithStatusTwo.
TEST(HostOptions, EachRangeIsAcceptedAtBothEnds) {
    struct Case {
        std::vector<std::string> args;
        std::function<uint64_t(const HostOptions&)> value;
        uint64_t expected;
    };
    const auto memory = [](const HostOptions& o) { return o.memory_bytes; };
    const auto scale = [](const HostOptions& o) { return o.window.scale; };
    const auto video = [](const HostOptions& o) { return o.video.width * 10000ull + o.video.height; };
    const auto press = [](const HostOptions& o) { return o.presses.at(0).refresh * 1000 + o.presses.at(0).scan_code; };
    const auto png = [](const HostOptions& o) { return static_cast<uint64_t>(o.captures.at(0).refresh); };
    const std::vector<Case> cases{
        {{"--memory", "0"}, memory, 0},
        {{"--memory", "589824"}, memory, 589824},
        {{"--memory", "0x90000"}, memory, 589824},
        {{"--scale", "1"}, scale, 1},
        {{"--scale", "16"}, scale, 16},
        {{"--video-size", "320x240"}, video, 3200240},
        {{"--video-size", "7680x4320"}, video, 76804320},
        {{"--press", "1:0x00"}, press, 1000},
        {{"--press", "2:0xFF"}, press, 2255},
        {{"--png", "1:a.png"}, png, 1},
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = parse(c.args);
        ASSERT_FALSE(parsed.exit_status) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(c.value(parsed.options), c.expected) << c.args[0] << " " << c.args[1];
    }
}

TEST(HostOptions, UsageErrorsEndWithStatusTwo) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"--png", "a.png"},
        {"--png", "0:a.png"},
        {"--png", "x:a.png"},
        {"--png", "5:"},
        {"--press", "3:01"},
        {"--press", "3:0x100"},
        {"--press", "0:0x01"},
        {"--memory", "-1"},
        {"--memory", "2000000"},
        {"--memory", "589825"},
        {"--memory", "0x90001"},
        {"--opl", "fm"},
        {"--video-size", "1280"},
        {"--scale", "0"},
        {"--log"},
        {"stray"},
        {"--memory", "lots"},
        {"--memory", " 100000"},
        {"--scale", "17"},
        {"--scale", "2x"},
        {"--video-size", "318x240"},
        {"--video-size", "320x238"},
        {"--video-size", "7682x4320"},
        {"--video-size", "7680x4322"},
        {"--video-size", "321x240"},
        {"--video-size", "-4294966976x240"},
        {"--video-size", " 320x 240"},
        {"--video-size", "320x240 "},
        {"--video-size", "+320x240"},
    };
    for (const auto& args : bad) EXPECT_EQ(parse(args).exit_status, 2) << args[0] << " " << args.back();
}

// A capture with no file name, and two captures of one file, by its name, its resolved
// path or its inode (a hard link), are usage errors.
TEST(HostOptions, EmptyCaptureNamesAndSharedCaptureFilesEndWithStatusTwo) {
    const auto dir = std::filesystem::temp_directory_path() / ("host-options-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "sub");
    std::fclose(std::fopen((dir / "a.wav").c_str(), "w"));
    std::filesystem::create_hard_link(dir / "a.wav", dir / "hard.wav");
    const std::string a = dir / "a.wav";
    const std::vector<std::vector<std::string>> bad = {
        {"--log", ""},
        {"--wav", ""},
        {"--dro", ""},
        {"--video", ""},
        {"--wav", "X", "--log", "X"},
        {"--wav", "X", "--dro", "X"},
        {"--log", "X", "--png", "5:X"},
        {"--wav", "X.mp4", "--video", "X.mp4"},
        {"--png", "6:x.png", "--png", "5:x.png"},
        {"--wav", "new.wav", "--log", "./sub/../new.wav"},
        {"--wav", a, "--log", dir / "hard.wav"},
        {"--log", "-", "--wav", "-"},
    };
    for (const auto& args : bad) EXPECT_EQ(parse(args).exit_status, 2) << args[0] << " " << args[1];
    EXPECT_FALSE(parse({"--wav", a, "--log", dir / "a.jsonl", "--png", "5:" + (dir / "a.png").string()}).exit_status);
    std::filesystem::remove_all(dir);
}

// Every option that takes a value refuses an empty one, as it refuses a wrong one, and a
// number too large for any width is out of range, with the range given.
TEST(HostOptions, EmptyValuesAndHugeNumbersAreRefusedWithTheReason) {
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const std::vector<Case> cases{
        {{"--memory", ""}, "--memory needs a value (BYTES)"},
        {{"--scale", ""}, "--scale needs a value (N)"},
        {{"--video-size", ""}, "--video-size needs a value (WxH)"},
        {{"--press", ""}, "--press needs a value (N:CODE)"},
        {{"--png", ""}, "--png needs a value (N:FILE)"},
        {{"--log", ""}, "--log needs a file name"},
        {{"--video", "", "--memory", "5"}, "--video needs a file name"},
        {{"--opl", ""}, "--opl"},
        {{"--memory", "99999999999999999999"}, "99999999999999999999 is out of range (0 to 589824)"},
        {{"--memory", "0x99999999999999999999"}, "is out of range (0 to 589824)"},
        {{"--scale", "99999999999999999999"}, "is out of range (1 to 16)"},
        {{"--video-size", "99999999999999999999x480"}, "even numbers from 320x240 to 7680x4320"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        const auto status = parse(c.args).exit_status;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.args[0];
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_EQ(said.find("not a number"), std::string::npos) << said;
    }
}

// What the option library would take wrongly, or say in words of its own, is refused in
// one line that names the likely option or what to write: a word after one dash (read as
// -h and letters, it printed the help and ended with 0), a value that is an option (it
// became a file named --headless), a value missing or given twice, a flag given a value.
TEST(HostOptions, MisusedArgumentsAreRefusedInOneLineThatSaysWhatToWrite) {
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const std::vector<Case> cases{
        {{"-headless", "--log", "z.jsonl"}, "'-headless' is not an option: did you mean --headless?"},
        {{"-help"}, "'-help' is not an option: did you mean --help?"},
        {{"--log", "a.jsonl", "-hedless"}, "did you mean --headless?"},
        {{"--png", "5:a.png", "-headless"}, "'-headless' is not an option: did you mean --headless?"},
        {{"-log=a.jsonl"}, "did you mean --log?"},
        {{"-hx"}, "'-hx' is not an option: options start with two dashes"},
        {{"--headles"}, "unexpected argument '--headles': did you mean --headless?"},
        {{"stray", "words"}, "unexpected arguments 'stray' 'words'"},
        {{"--log", "--headless"},
         "--log needs a file name; to name a file that starts with a dash, write ./--headless"},
        {{"--wav", "-h"}, "--wav needs a file name; to name a file that starts with a dash, write ./-h"},
        {{"--video", "-headless"},
         "--video needs a file name; to name a file that starts with a dash, write ./-headless"},
        {{"--png", "--help"}, "--png needs a value (N:FILE), not the option --help"},
        {{"--memory", "--scale", "2"}, "--memory needs a value (BYTES), not the option --scale"},
        {{"--headless", "--dro"}, "--dro needs a file name"},
        {{"--log", "--"}, "--log needs a file name; to name a file that starts with a dash, write ./--"},
        {{"--log="}, "--log needs a file name"},
        {{"--log", "a", "--log", "b"}, "--log is given 2 times: give it once"},
        {{"--scale", "1", "--scale", "2", "--scale", "3"}, "--scale is given 3 times: give it once"},
        {{"--headless=1"}, "--headless takes no value"},
        {{"--opl", "fm"}, "--opl: there is no core 'fm': use nuked (default) or ym3812"},
        {{"--png", "x\n:a.png"}, "got $'x\\n:a.png'"},
        {{"--press", "1:\x1b[2J"}, "got $'1:\\e[2J'"},
    };
    for (const auto& c : cases) {
        const Said said = parse_saying(c.args);
        EXPECT_EQ(said.status, 2) << c.args[0];
        EXPECT_NE(said.line.find(c.said), std::string::npos) << said.line;
        EXPECT_EQ(said.line.find('\n'), said.line.size() - 1) << said.line;
        for (const char* raw : {"required", "{", "The following", "Could not convert"})
            EXPECT_EQ(said.line.find(raw), std::string::npos) << said.line;
    }
}

// A usage error ends with the help the user can type: the launcher's form where one set
// it (run.sh), else the program as it was started, quoted where the shell needs it.
TEST(HostOptions, UsageErrorsNameTheHelpAsTheUserTypesIt) {
    EXPECT_NE(parse_saying({"-x"}, "intro").line.find("(see intro --help)"), std::string::npos);
    EXPECT_NE(parse_saying({"-x"}, "build/intro/intro").line.find("(see build/intro/intro --help)"), std::string::npos);
    EXPECT_NE(parse_saying({"-x"}, "/opt/my pc/intro").line.find("(see '/opt/my pc/intro' --help)"), std::string::npos);
    ASSERT_EQ(setenv("PC_LAUNCHER", "./run.sh", 1), 0);
    const Said launched = parse_saying({"-x"}, "/home/me/.cache/pc-programs/1/release/intro/intro");
    const Said misplaced = parse_saying({"--headless", "trails"});
    unsetenv("PC_LAUNCHER");
    EXPECT_NE(launched.line.find("(see ./run.sh intro --help)"), std::string::npos) << launched.line;
    EXPECT_NE(misplaced.line.find("the program's name comes first (./run.sh trails OPTIONS)"), std::string::npos)
        << misplaced.line;
}

// The help gives each option's value in the project's words, and is answered whatever
// else is wrong on the line.
TEST(HostOptions, HelpIsAnsweredBeforeTheOtherOptionsAreChecked) {
    testing::internal::CaptureStdout();
    const auto status = parse({"--memory", "lots", "--help"}).exit_status;
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("--opl CORE "), std::string::npos) << help;
    EXPECT_EQ(help.find('{'), std::string::npos) << help;
}

TEST(HostOptions, HelpAndVersionEndWithStatusZero) {
    EXPECT_EQ(parse({"--help"}).exit_status, 0);
    EXPECT_EQ(parse({"--version"}).exit_status, 0);
}

}  // namespace
