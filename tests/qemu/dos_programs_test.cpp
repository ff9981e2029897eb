// The DOS files on a second PC: QEMU's PC with its own BIOS, VGA, timer and OPL2, booting
// the project's boot loader in place of DOS. The probe builds against the host's run log,
// and the shipped files: their exit codes, the failures of too little memory, the timer
// intro leaves behind, trails' last picture and intro's title on QEMU's screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>

#include "platform/machine/default_palette.h"
#include "tests/qemu/qemu_session.h"
#include "tests/support/program_run.h"
#include "tests/support/still_screen_picture.h"
#include "tests/support/wait_until.h"
#include "tests/trails/trails_fixture.h"

namespace {

using nlohmann::json;
using platform::host::Palette;
using qemu_test::report_field;
using qemu_test::Screen;
using qemu_test::Session;
using qemu_test::SessionOptions;
using test_support::events_of;

std::string shipped(const std::string& name) { return DOS_DIR "/" + name + ".com"; }
std::string probed(const std::string& name) { return DOS_PROBE_DIR "/" + name + ".com"; }

std::string host_binary(const std::string& name) {
    if (name == "intro") return INTRO_BINARY;
    if (name == "flag") return FLAG_BINARY;
    return TRAILS_BINARY;
}

// The records without their times (the DOS run has no virtual clock) and without the
// probe's own record of its stacks.
std::vector<json> untimed(const std::vector<json>& log) {
    std::vector<json> out;
    for (json record : log) {
        record.erase("t");
        if (record.at("event") != "stacks") out.push_back(record);
    }
    return out;
}

// The OPL2 writes before the first tick, then those of each tick.
std::vector<std::vector<json>> opl_writes_by_tick(const std::vector<json>& log) {
    std::vector<std::vector<json>> ticks(1);
    for (const json& record : log) {
        if (record.at("event") == "tick") ticks.emplace_back();
        if (record.at("event") == "opl") ticks.back().push_back(record);
    }
    return ticks;
}

// The probe's record with the fields the host logs (the probe adds some of its own for
// DOSBox's comparison of the still screens).
json as_logged_by_host(const json& dos, const json& host) {
    json out;
    for (const auto& [key, value] : host.items())
        if (dos.contains(key)) out[key] = dos.at(key);
    return out;
}

void expect_same_records(const std::vector<json>& host, const std::vector<json>& dos, size_t first, size_t end,
                         const std::string& what) {
    ASSERT_LE(end, std::min(host.size(), dos.size())) << what;
    for (size_t i = first; i < end; ++i)
        ASSERT_EQ(as_logged_by_host(dos[i], host[i]), host[i]) << what << ", record " << i;
}

// The pixels of a 640 × 400 screendump that differ from a 320 × 200 picture shown
// through a palette (each picture pixel a 2 × 2 block), in 6-bit levels.
int differing_pixels(const Screen& screen, const uint8_t* picture, const Palette& palette) {
    if (screen.width != 640 || screen.height != 400) return 640 * 400;
    int differing = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 640; ++x) {
            const platform::PaletteEntry& colour = palette[picture[320 * (y / 2) + x / 2]];
            if (screen.at(x, y) != std::array<uint8_t, 3>{colour.red, colour.green, colour.blue}) ++differing;
        }
    return differing;
}

// --- the probe builds ------------------------------------------------------------------

struct ProbeRun {
    std::vector<json> host;
    std::vector<json> dos;
    std::string end;
};

ProbeRun run_probe(const std::string& name, SessionOptions options) {
    ProbeRun run;
    run.host = untimed(test_support::run_program(host_binary(name), {"--headless"}).log);
    qemu_test::DiskImage image(probed(name));
    Session pc(image.path, options);
    EXPECT_TRUE(pc.wait_for_end(300)) << pc.debug_output().substr(0, 2000);
    run.end = pc.end_line();
    run.dos = untimed(test_support::parse_run_log(pc.file_contents()));
    return run;
}

class QemuProbeTest : public ::testing::TestWithParam<const char*> {};

// flag and trails draw one frame a retrace: every refresh record and the state at the
// exit as the host's, with the VGA's retrace timed as on a PC, on QEMU's exact clock.
TEST_P(QemuProbeTest, RecordsEqualTheHostsRecordForRecord) {
    const ProbeRun run = run_probe(GetParam(), {.exact_time = true});
    EXPECT_EQ(report_field(run.end, "exit"), "0") << run.end;
    EXPECT_EQ(report_field(run.end, "file"), "PROBE.LOG");
    const auto host_refreshes = events_of(run.host, "refresh");
    const auto dos_refreshes = events_of(run.dos, "refresh");
    EXPECT_EQ(dos_refreshes.size(), host_refreshes.size());
    expect_same_records(host_refreshes, dos_refreshes, 0, std::min(host_refreshes.size(), dos_refreshes.size()),
                        "refresh");
    ASSERT_FALSE(run.dos.empty());
    EXPECT_EQ(as_logged_by_host(run.dos.back(), run.host.back()), run.host.back());  // the exit record
}

INSTANTIATE_TEST_SUITE_P(FlagAndTrails, QemuProbeTest, ::testing::Values("flag", "trails"));

// intro on an exactly repeatable clock: the title, each pass picture of the flight (the
// DOS flight is unpaced, so pass k's record is the k-th of the flight on both), the fade
// and the closing screen; and the OPL2 writes tick for tick. The DOS flight, unpaced,
// takes more or fewer ticks than the host's one a refresh, so ticks are compared as far
// as the shorter run goes, up to its last, which ends with the shutdown's writes.
TEST(QemuProbeIntroTest, PicturesAndOplWritesEqualTheHosts) {
    const ProbeRun run = run_probe("intro", {.exact_time = true});
    EXPECT_EQ(report_field(run.end, "exit"), "0") << run.end;
    const auto host_refreshes = events_of(run.host, "refresh");
    const auto dos_refreshes = events_of(run.dos, "refresh");
    ASSERT_EQ(dos_refreshes.size(), host_refreshes.size());
    // The still screens: the host's leading and trailing refreshes of one picture each.
    auto same_picture = [&](size_t i, size_t j) {
        return host_refreshes[i].at("video_crc32") == host_refreshes[j].at("video_crc32");
    };
    size_t title_end = 0;
    while (title_end < host_refreshes.size() && same_picture(title_end, 0)) ++title_end;
    size_t closing = host_refreshes.size();
    while (closing > title_end && same_picture(closing - 1, host_refreshes.size() - 1)) --closing;
    ASSERT_GE(title_end, 500u);
    ASSERT_LE(closing, host_refreshes.size() - 500);
    // The still screens exactly, text cells included: QEMU's VGA BIOS draws the same glyphs
    // as the host, in the colour 7 that the loader asks for as DOS does.
    expect_same_records(host_refreshes, dos_refreshes, 0, title_end, "title");
    expect_same_records(host_refreshes, dos_refreshes, title_end, closing, "flight and fade");
    expect_same_records(host_refreshes, dos_refreshes, closing, host_refreshes.size(), "closing screen");

    const auto host_ticks = opl_writes_by_tick(run.host);
    const auto dos_ticks = opl_writes_by_tick(run.dos);
    const size_t common_ticks = std::min(dos_ticks.size(), host_ticks.size());
    ASSERT_GT(common_ticks, 1000u);  // the title and the closing screen alone last longer
    for (size_t tick = 0; tick + 1 < common_ticks; ++tick)
        ASSERT_EQ(dos_ticks[tick], host_ticks[tick]) << "OPL2 writes of tick " << tick << " (0: before the first)";
    // The exit record: text mode, divisor 59659.
    EXPECT_EQ(as_logged_by_host(run.dos.back(), run.host.back()), run.host.back());
}

// --- the shipped files -----------------------------------------------------------------

TEST(QemuShippedTest, FlagEndsWithCodeZero) {
    qemu_test::DiskImage image(shipped("flag"));
    Session pc(image.path, {.timed_retrace = false});
    ASSERT_TRUE(pc.wait_for_end()) << pc.debug_output();
    EXPECT_EQ(report_field(pc.end_line(), "exit"), "0") << pc.end_line();
}

// The screen after the exit shows the frame trails drew after its last retrace wait:
// the state the host's run log gives at the exit, taken here from the host's machine
// running trails in this process.
class QemuShippedTrailsTest : public trails_test::TrailsTest {};

TEST_F(QemuShippedTrailsTest, EndsWithCodeZeroAndLeavesTheHostsLastPicture) {
    try {
        trails::trails_main();
    } catch (const platform::host::ProgramEnded&) {}
    qemu_test::DiskImage image(shipped("trails"));
    Session pc(image.path, {.timed_retrace = false});
    ASSERT_TRUE(pc.wait_for_end()) << pc.debug_output();
    EXPECT_EQ(report_field(pc.end_line(), "exit"), "0") << pc.end_line();
    EXPECT_EQ(differing_pixels(pc.screendump(), machine.screen().video, machine.dac()), 0);
}

// 192 KB: the program's 64 KB block, one 64000-byte frame, and too little for the second.
TEST(QemuShippedTest, TrailsWithTooLittleMemoryPrintsItsRuntimeErrorAndEndsWith203) {
    qemu_test::DiskImage image(shipped("trails"), 192);
    Session pc(image.path);
    ASSERT_TRUE(pc.wait_for_end()) << pc.debug_output();
    EXPECT_EQ(report_field(pc.end_line(), "exit"), "203") << pc.end_line();
    const std::string text = pc.text_screen();
    EXPECT_TRUE(std::regex_search(text, std::regex("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\."))) << text;
}

// 256 KB: the block ends at segment 4000h, below intro's back buffer at 6000h.
TEST(QemuShippedTest, IntroWhoseBlockCannotHoldItsBackBufferEndsWithCode8) {
    qemu_test::DiskImage image(shipped("intro"), 256);
    Session pc(image.path);
    ASSERT_TRUE(pc.wait_for_end()) << pc.debug_output();
    EXPECT_EQ(report_field(pc.end_line(), "exit"), "8") << pc.end_line();
    EXPECT_NE(pc.text_screen().find("Not enough memory"), std::string::npos) << pc.text_screen();
}

// The shipped intro's title on QEMU's screen is the host's picture of it: the XOR
// backdrop, and in each text cell the same glyph as the host's, in colour 7 on 0. The
// screen is read until the title is complete on it; then the run ends with code 0,
// vector 8 restored and the timer at divisor 59659.
TEST(QemuShippedTest, IntroShowsTheHostsTitleAndLeavesTheTimer) {
    const std::vector<uint8_t> title = test_support::still_screen_picture(test_support::title_texts);
    qemu_test::DiskImage image(shipped("intro"));
    Session pc(image.path, {.exact_time = true});
    int least_differing = 640 * 400;
    test_support::wait_until(
        [&] {
            least_differing = std::min(least_differing, differing_pixels(pc.screendump(), title.data(),
                                                                         platform::host::default_vga_palette()));
            return least_differing == 0 || !pc.end_line().empty();
        },
        std::chrono::seconds(300), std::chrono::milliseconds(250));
    EXPECT_EQ(least_differing, 0) << "no screendump showed the whole title";
    ASSERT_TRUE(pc.wait_for_end()) << pc.debug_output();
    const std::string end = pc.end_line();
    EXPECT_EQ(report_field(end, "exit"), "0") << end;
    EXPECT_EQ(report_field(end, "vector8"), report_field(end, "vector8_at_start")) << end;
    EXPECT_EQ(report_field(end, "divisor"), "59659") << end;
}

}  // namespace
