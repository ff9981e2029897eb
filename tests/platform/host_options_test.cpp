// The host's command line: what it accepts, and the usage errors that end a run at once.

#include "platform/host/host_options.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using platform::pc::host::parse_host_options;
using platform::pc::host::ParsedOptions;

ParsedOptions parse(std::vector<std::string> args) {
    args.insert(args.begin(), "intro");
    std::vector<const char*> argv;
    argv.reserve(args.size());
    for (const auto& arg : args) argv.push_back(arg.c_str());
    return parse_host_options({.name = "intro", .entry = nullptr, .makes_sound = true}, static_cast<int>(argv.size()),
                              argv.data());
}

TEST(HostOptions, CapturesAndPressesAreParsed) {
    const ParsedOptions parsed = parse({"--headless", "--log", "a.jsonl", "--png", "12:a.png", "--png", "600:b.png",
                                        "--press", "3:0x01", "--press", "9:0x81", "--memory", "100000"});
    ASSERT_FALSE(parsed.exit_status);
    const auto& o = parsed.options;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.log_path, "a.jsonl");
    ASSERT_EQ(o.pngs.size(), 2u);
    EXPECT_EQ(o.pngs[1].refresh, 600);
    EXPECT_EQ(o.pngs[1].path, "b.png");
    ASSERT_EQ(o.presses.size(), 2u);
    EXPECT_EQ(o.presses[0].refresh, 3);
    EXPECT_EQ(o.presses[0].scan_code, 0x01);
    EXPECT_EQ(o.presses[1].scan_code, 0x81);
    EXPECT_EQ(o.memory_bytes, 100000u);
    EXPECT_EQ(parse({"--memory", "0x10000"}).options.memory_bytes, 0x10000u);
    EXPECT_EQ(parse({"--scale", "3"}).options.window.scale, 3u);
    EXPECT_EQ(parse({"--video-size", "640x480"}).options.video.height, 480u);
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
        {"--opl", "fm"},
        {"--video-size", "1280"},
        {"--scale", "0"},
        {"--log"},
        {"stray"},
        {"--memory", "lots"},
        {"--memory", " 100000"},
        {"--scale", "17"},
        {"--scale", "2x"},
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

TEST(HostOptions, HelpAndVersionEndWithStatusZero) {
    EXPECT_EQ(parse({"--help"}).exit_status, 0);
    EXPECT_EQ(parse({"--version"}).exit_status, 0);
}

}  // namespace
