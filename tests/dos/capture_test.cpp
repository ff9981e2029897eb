// DOSBox's own captures of the shipped files, in its window on a virtual display with
// its capture keys pressed through xdotool: the pictures of its video capture of flag
// are the host's refresh pictures in order, and its raw OPL capture of intro holds the
// host's OPL2 writes in order at the same times.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "platform/capture/crc32.h"
#include "platform/capture/run_log.h"
#include "platform/opl2_registers.h"
#include "tests/dos/dosbox_session.h"
#include "tests/support/process.h"
#include "tests/support/program_run.h"
#include "tests/support/virtual_display.h"
#include "tests/support/wait_until.h"

namespace dos_test {
namespace {

using nlohmann::json;

// Loading a mapper file drops every default binding, so it binds the capture keys (on
// Alt: the X server takes Ctrl+Alt+F-keys for itself), both Alt and Ctrl keys, and
// Enter for the batch's pause. Key numbers are SDL 1.2's.
constexpr const char* capture_mapper =
    "hand_video \"key 286 mod2\"\n"      // Alt+F5: video capture
    "hand_caprawopl \"key 288 mod2\"\n"  // Alt+F7: raw OPL capture
    "key_enter \"key 13\"\n"
    "mod_1 \"key 306\" \"key 305\"\n"
    "mod_2 \"key 308\" \"key 307\"\n";

// Runs a tool to its end, or kills it after the limit; its exit status, or -1.
int run_tool(const std::vector<std::string>& args, const std::string& display, int limit_seconds = 20) {
    test_support::Child tool(args);
    if (!display.empty()) tool.set["DISPLAY"] = display;
    tool.stdout_path = tool.stderr_path = "/dev/null";
    return test_support::wait_at_most(test_support::start(tool), std::chrono::seconds(limit_seconds));
}

// Presses key in DOSBox's window until DOSBox says what shows it took effect: the first
// presses can be lost while the window is still coming up. A press that was taken is
// said within moments even under load, well before the next one would toggle it back.
bool press_until(const Dosbox& dosbox, const std::string& display, const std::string& key, const std::string& said) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        run_tool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "DOSBox", "windowfocus", "key", key},
                 display);
        if (test_support::wait_until([&] { return dosbox.has_said(said); }, std::chrono::seconds(3))) return true;
    }
    return false;
}

class DosCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.ready()) GTEST_SKIP() << "Xvfb could not be started (scripts/install-deps installs it)";
    }
    DosboxSession session_for(const std::string& program, int cycles, const std::string& core = "") {
        DosboxSession session;
        session.files = {shipped(program + ".com")};
        session.commands = {"pause", program + ".com"};
        session.cycles = cycles;
        session.core = core;
        session.display = x_display();
        session.mapper = capture_mapper;
        return session;
    }
    std::string x_display() const { return display.env().substr(std::strlen("DISPLAY=")); }
    test_support::VirtualDisplay display;
};

// The ZMBV capture decoded to palette indices: ffmpeg's pal8 frames are the 64000
// indices followed by the 1024-byte palette.
std::vector<std::string> picture_crcs(const std::string& avi, const std::string& raw) {
    const int status = run_tool(
        {"ffmpeg", "-v", "error", "-i", avi, "-vsync", "passthrough", "-f", "rawvideo", "-pix_fmt", "pal8", "-y", raw},
        "", 120);
    EXPECT_EQ(status, 0) << "ffmpeg could not decode " << avi;
    const std::string bytes = test_support::read_file(raw);
    constexpr size_t frame_size = 64000 + 1024;
    std::vector<std::string> crcs;
    for (size_t at = 0; at + frame_size <= bytes.size(); at += frame_size)
        crcs.push_back(platform::pc::capture::crc32_text(platform::pc::capture::crc32_of(bytes.data() + at, 64000)));
    return crcs;
}

TEST_F(DosCaptureTest, FlagsVideoCaptureShowsHostRefreshPicturesInOrder) {
    Dosbox dosbox(session_for("flag", 30000));
    ASSERT_TRUE(press_until(dosbox, x_display(), "alt+F5", "Capturing Video")) << dosbox.output();
    ASSERT_TRUE(press_until(dosbox, x_display(), "Return", "flag_000.avi")) << dosbox.output();
    ASSERT_TRUE(dosbox.finish()) << dosbox.output();

    // A new file starts at each mode change: flag_000.avi holds the mode 0x13 part.
    const std::vector<std::string> pictures =
        picture_crcs(dosbox.captures() + "/flag_000.avi", dosbox.folder() + "/frames.raw");
    const test_support::ProgramRun host = test_support::run_program(FLAG_BINARY, {"--headless"});
    std::vector<std::string> refreshes;
    for (const json& record : host.events("refresh")) refreshes.push_back(record.at("video_crc32"));

    // DOSBox records one picture a display refresh; each must be the host's picture
    // of that refresh or a later one (a picture repeats where flag's wave comes round).
    ASSERT_GT(pictures.size(), 600u);
    size_t refresh = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        while (refresh < refreshes.size() && refreshes[refresh] != pictures[i]) ++refresh;
        ASSERT_LT(refresh, refreshes.size()) << "picture " << i << " of the capture is no host refresh after the last";
    }
}

struct OplWrite {
    double ms;  // from the first key-on
    int reg, value;
    bool operator==(const OplWrite& o) const { return reg == o.reg && value == o.value; }
};

// A DOSBox Raw OPL 2.0 file: header, code map, then (code, value) pairs, where two codes
// stand for delays in milliseconds. It starts at the first key-on with a snapshot of
// its register cache, then the rest of that tick's writes, which can straddle a
// millisecond: everything in the first half tick (7 ms; ticks come every 14.25) is
// dropped. Codes with the high bit set are the second register set, which an OPL2 has not.
constexpr double first_tick_ms = 7;

std::vector<OplWrite> read_raw_opl(const std::string& path, std::vector<int>& registers) {
    const std::string d = test_support::read_file(path);
    auto byte = [&](size_t at) { return static_cast<uint8_t>(d.at(at)); };
    EXPECT_EQ(d.substr(0, 8), "DBRAWOPL");
    const uint32_t pairs = byte(12) | byte(13) << 8 | byte(14) << 16 | static_cast<uint32_t>(byte(15)) << 24;
    const uint8_t short_delay = byte(23), long_delay = byte(24), map_size = byte(25);
    for (int i = 0; i < map_size; ++i) registers.push_back(byte(26 + i));
    std::vector<OplWrite> writes;
    double ms = 0;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint8_t code = byte(26 + map_size + 2 * i), value = byte(27 + map_size + 2 * i);
        if (code == short_delay) {
            ms += value + 1;
        } else if (code == long_delay) {
            ms += (value + 1) * 256;
        } else if (code < 0x80 && ms >= first_tick_ms) {
            writes.push_back({ms, registers.at(code), value});
        }
    }
    return writes;
}

// What the capture shows of the host's writes: only registers an OPL2 has, only writes
// that change a register, from after the first key-on's tick up to the reset at the end.
std::vector<OplWrite> host_writes_as_captured(const std::vector<json>& log, const std::vector<int>& registers) {
    std::vector<bool> captured(256, false);
    for (int r : registers) captured[r] = true;
    std::vector<int> value(256, 0);
    std::vector<OplWrite> writes;
    double key_on = -1;
    size_t final_reset = 0;  // fm_reset begins with register 0, which no tick writes
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].at("event") == "opl" && log[i].at("reg") == 0) final_reset = i;
    for (size_t i = 0; i < final_reset; ++i) {
        if (log[i].at("event") != "opl") continue;
        const int reg = log[i].at("reg"), val = log[i].at("val");
        const double t = log[i].at("t");
        const auto reg_byte = static_cast<uint8_t>(reg), val_byte = static_cast<uint8_t>(val);
        if (key_on < 0 && platform::opl2::is_key_block_frequency(reg_byte) && platform::opl2::key_on(val_byte))
            key_on = t;
        const bool changes = value[reg] != val;
        value[reg] = val;
        if (captured[reg] && changes && key_on >= 0 && t > key_on) writes.push_back({(t - key_on) * 1000, reg, val});
    }
    return writes;
}

// Armed at the pause, the capture starts at intro's first key-on. At 12000 cycles on
// DOSBox's normal core, one cycle an instruction, the DOS flight (about 61 passes a
// second) outlasts the host's paced one (70 a second), so every host write up to its
// reset is in the capture, whose ticks then go on; a faster flight needs fewer cycles
// here (12000 leaves room down to about 175 000 instructions a pass). Not the dynamic
// core: at 10000 or 12000 cycles some of its writes came more than the 1 ms this test
// allows off the others.
TEST_F(DosCaptureTest, IntrosRawOplCaptureHoldsTheHostsWritesAtTheSameTimes) {
    Dosbox dosbox(session_for("intro", 12000, "normal"));
    ASSERT_TRUE(press_until(dosbox, x_display(), "alt+F7", "Preparing to capture Raw OPL")) << dosbox.output();
    ASSERT_TRUE(press_until(dosbox, x_display(), "Return", "Capturing Raw Opl")) << dosbox.output();
    ASSERT_TRUE(dosbox.finish()) << dosbox.output();

    std::vector<int> registers;
    const std::vector<OplWrite> captured = read_raw_opl(dosbox.captures() + "/intro_000.dro", registers);
    EXPECT_EQ(registers.size(), 122u);
    const test_support::ProgramRun host = test_support::run_program(INTRO_BINARY, {"--headless"});
    const std::vector<OplWrite> expected = host_writes_as_captured(host.log, registers);
    ASSERT_GT(expected.size(), 3000u);
    ASSERT_GT(captured.size(), expected.size());
    // The capture's clock counts whole milliseconds from a start within a millisecond
    // of the key-on: its times stand off by about a constant, each within 1 ms of it.
    double offset = 0;
    for (size_t i = 0; i < expected.size(); ++i) offset += captured[i].ms - expected[i].ms;
    offset /= static_cast<double>(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(captured[i], expected[i]) << "write " << i;
        ASSERT_NEAR(captured[i].ms - expected[i].ms, offset, 1.0) << "write " << i;
    }
}

}  // namespace
}  // namespace dos_test
