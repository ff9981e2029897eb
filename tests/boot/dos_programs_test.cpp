// The DOS files on two PCs besides DOSBox, booting the project's boot loader in place of
// DOS from a floppy: QEMU's (SeaBIOS, its VGA, timer and OPL2) and Bochs' (its own BIOS,
// the LGPL VGA BIOS, and no OPL2: its SB16 stays off in Debian's build). The probe builds
// against the host's run log, and the shipped images: their exit codes, the failures of
// too little memory, the timer intro leaves behind, trails' last picture, flag's
// pictures and intro's title on the PC's screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <regex>
#include <tuple>
#include <type_traits>

#include "platform/machine/default_palette.h"
#include "tests/bochs/bochs_session.h"
#include "tests/boot/booted_pc.h"
#include "tests/qemu/qemu_session.h"
#include "tests/support/program_run.h"
#include "tests/support/still_screen_picture.h"
#include "tests/support/wait_until.h"
#include "tests/trails/trails_fixture.h"

namespace {

using boot_test::BootedPc;
using boot_test::report_field;
using boot_test::Screen;
using nlohmann::json;
using platform::pc::Palette;
using test_support::events_of;

std::string shipped(const std::string& name) { return DOS_DIR "/" + name + ".com"; }
std::string shipped_image(const std::string& name) { return DOS_DIR "/" + name + ".img"; }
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

// The pixels of a screen (640 × 400, or narrower where the PC shows less) that differ from
// a 320 × 200 picture shown
// through a palette (each picture pixel a 2 × 2 block), in 6-bit levels.
int differing_pixels(const Screen& screen, const uint8_t* picture, const Palette& palette) {
    if (screen.width > 640 || screen.height != 400) return 640 * 400;
    int differing = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const platform::PaletteEntry& colour = palette[picture[320 * (y / 2) + x / 2]];
            if (screen.at(x, y) != std::array<uint8_t, 3>{colour.red, colour.green, colour.blue}) ++differing;
        }
    return differing;
}

// --- the two PCs ------------------------------------------------------------------------

enum class Emulator { qemu, bochs };

std::string name_of(Emulator emulator) { return emulator == Emulator::qemu ? "Qemu" : "Bochs"; }
void PrintTo(Emulator emulator, std::ostream* out) { *out << name_of(emulator); }
auto emulators() { return ::testing::Values(Emulator::qemu, Emulator::bochs); }
std::string emulator_name(const ::testing::TestParamInfo<Emulator>& info) { return name_of(info.param); }

// How a run is clocked. exact: QEMU's instruction count, so that every run is the same
// and the timer's divisor measurable whatever the load on the host. quick: for tests of
// the exit and the last picture only, QEMU's retrace bit flipping on every read. Bochs'
// clock is always exact, at a speed at which every frame is drawn within its refresh
// (flag draws its dots straight to the screen, so a slower one shows no whole frame).
enum class Pace { exact, quick };

std::unique_ptr<BootedPc> boot(Emulator emulator, const std::string& image, Pace pace) {
    if (emulator == Emulator::bochs) return std::make_unique<bochs_test::Session>(image);
    return std::make_unique<qemu_test::Session>(image, pace == Pace::quick
                                                           ? qemu_test::SessionOptions{.timed_retrace = false}
                                                           : qemu_test::SessionOptions{.exact_time = true});
}

// Bochs' tests are skipped, with the reason, where it or Xvfb is not installed.
template <typename Param>
class OnBothPcs : public ::testing::TestWithParam<Param> {
protected:
    void SetUp() override {
        if (emulator() == Emulator::bochs && !bochs_test::missing_part().empty())
            GTEST_SKIP() << bochs_test::missing_part();
    }
    Emulator emulator() const {
        if constexpr (std::is_same_v<Param, Emulator>)
            return this->GetParam();
        else
            return std::get<Emulator>(this->GetParam());
    }
};

// --- the probe builds ------------------------------------------------------------------

struct ProbeRun {
    std::vector<json> host;
    std::vector<json> dos;
    std::string end;
};

ProbeRun run_probe(const std::string& name, Emulator emulator) {
    ProbeRun run;
    run.host = untimed(test_support::run_program(host_binary(name), {"--headless"}).log);
    boot_test::DiskImage image(probed(name));
    const auto pc = boot(emulator, image.path, Pace::exact);
    EXPECT_TRUE(pc->wait_for_end(900)) << pc->debug_output().substr(0, 2000);
    run.end = pc->end_line();
    run.dos = untimed(test_support::parse_run_log(pc->file_contents()));
    return run;
}

class ProbeTest : public OnBothPcs<std::tuple<Emulator, const char*>> {};

// flag and trails draw one frame a retrace: every refresh record and the state at the
// exit as the host's, with the VGA's retrace timed as on a PC, on an exact clock.
TEST_P(ProbeTest, RecordsEqualTheHostsRecordForRecord) {
    const ProbeRun run = run_probe(std::get<1>(GetParam()), emulator());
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

INSTANTIATE_TEST_SUITE_P(FlagAndTrails, ProbeTest, ::testing::Combine(emulators(), ::testing::Values("flag", "trails")),
                         [](const auto& run) {
                             return name_of(std::get<0>(run.param)) + "_" + std::get<1>(run.param);
                         });

class ProbeIntroTest : public OnBothPcs<Emulator> {};

// intro on an exactly repeatable clock: the title, each pass picture of the flight (the
// DOS flight is unpaced, so pass k's record is the k-th of the flight on both), the fade
// and the closing screen; and the OPL2 writes tick for tick, as the probe makes them
// (Bochs has no chip to take them). The DOS flight takes more ticks than the host's one a
// refresh, so ticks are compared as far as the host's run goes, up to its last, which
// ends with the shutdown's writes.
TEST_P(ProbeIntroTest, PicturesAndOplWritesEqualTheHosts) {
    const ProbeRun run = run_probe("intro", emulator());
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

INSTANTIATE_TEST_SUITE_P(Pcs, ProbeIntroTest, emulators(), emulator_name);

// --- the shipped files -----------------------------------------------------------------

// A screen as the columns it shows of the 320 × 200 picture it doubles, in 6-bit levels
// ("" when it is none: another size, or a 2 × 2 block of two colours).
std::string undoubled(const Screen& screen, int columns) {
    if (screen.width != 2 * columns || screen.height != 400) return "";
    std::string picture;
    for (int y = 0; y < 400; y += 2)
        for (int x = 0; x < screen.width; x += 2) {
            const auto& colour = screen.at(x, y);
            if (screen.at(x + 1, y) != colour || screen.at(x, y + 1) != colour || screen.at(x + 1, y + 1) != colour)
                return "";
            picture.append(colour.begin(), colour.end());
        }
    return picture;
}

// No picture, or one of a single colour, as the screen is around a mode switch (and as
// the host's first refresh is, before flag draws).
bool is_blank(const std::string& picture) {
    for (size_t at = 3; at + 3 <= picture.size(); at += 3)
        if (picture.compare(at, 3, picture, 0, 3) != 0) return false;
    return true;
}

// Every refresh picture of the host's flag, by the CRC of the 6-bit colours of its first
// columns: the refresh numbers that show it.
std::map<uint32_t, std::vector<int>> host_flag_pictures(const std::string& dir, int columns) {
    std::vector<std::string> args{"--headless"};
    const int refreshes =
        static_cast<int>(test_support::run_program(FLAG_BINARY, {"--headless"}).events("refresh").size());
    for (int n = 1; n <= refreshes; ++n)
        args.insert(args.end(), {"--png", std::to_string(n) + ":" + dir + "/" + std::to_string(n) + ".png"});
    EXPECT_EQ(test_support::run_program(FLAG_BINARY, args, false).exit_status, 0);
    std::map<uint32_t, std::vector<int>> pictures;
    for (int n = 1; n <= refreshes; ++n) {
        const Screen picture = boot_test::read_screen_png(dir + "/" + std::to_string(n) + ".png");
        std::string colours;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < columns; ++x) colours.append(picture.at(x, y).begin(), picture.at(x, y).end());
        pictures[boot_test::crc32_of(colours)].push_back(n);
    }
    return pictures;
}

class ShippedTest : public OnBothPcs<Emulator> {};

// The screen read again and again while flag runs: each picture of the flag on it is one
// of the host's refresh pictures, later ones of later refreshes. (flag draws its dots
// straight on the screen, so a screen read part way through a frame shows none, and
// counts for nothing.) Then flag ends with code 0.
TEST_P(ShippedTest, FlagShowsTheHostsPicturesInOrderAndEndsWithCodeZero) {
    const test_support::Folder pngs;
    const auto pc = boot(emulator(), shipped_image("flag"), Pace::exact);
    const auto host = host_flag_pictures(pngs.path, pc->picture_columns());
    std::vector<int> shown;  // the refresh of each host picture seen; negative: out of order
    int other_pictures = 0;
    // A pause between reads: a screendump holds QEMU's processor up while it is made.
    test_support::wait_until(
        [&] {
            if (!pc->end_line().empty()) return true;
            const std::string picture = undoubled(pc->screen(), pc->picture_columns());
            if (is_blank(picture)) return false;
            const auto found = host.find(boot_test::crc32_of(picture));
            if (found == host.end()) {
                ++other_pictures;
                return false;
            }
            // The wave repeats: the first refresh of this picture from the last one shown on.
            const std::vector<int>& refreshes = found->second;
            const auto next = std::lower_bound(refreshes.begin(), refreshes.end(), shown.empty() ? 0 : shown.back());
            shown.push_back(next == refreshes.end() ? -refreshes.back() : *next);
            return false;
        },
        std::chrono::seconds(300), std::chrono::milliseconds(200));
    ASSERT_TRUE(pc->wait_for_end(10)) << pc->debug_output();
    EXPECT_EQ(report_field(pc->end_line(), "exit"), "0") << pc->end_line();
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    EXPECT_GE(shown.size(), 5u) << other_pictures << " screens showed no host picture";
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](int n) { return n > 0; }))
        << ::testing::PrintToString(shown);
}

// The shipped intro's title on the screen is the host's picture of it: the XOR backdrop,
// and in each text cell the same glyph as the host's, in colour 7 on 0. The screen is read
// until the title is complete on it; then the run ends with code 0, vector 8 restored and
// the timer at the divisor intro sets, 59659.
TEST_P(ShippedTest, IntroShowsTheHostsTitleAndLeavesTheTimer) {
    const std::vector<uint8_t> title = test_support::still_screen_picture(test_support::title_texts);
    const auto pc = boot(emulator(), shipped_image("intro"), Pace::exact);
    int least_differing = 640 * 400;
    test_support::wait_until(
        [&] {
            least_differing = std::min(
                least_differing, differing_pixels(pc->screen(), title.data(), platform::pc::default_vga_palette()));
            return least_differing == 0 || !pc->end_line().empty();
        },
        std::chrono::seconds(300), std::chrono::milliseconds(250));
    EXPECT_EQ(least_differing, 0) << "no screen showed the whole title";
    ASSERT_TRUE(pc->wait_for_end(900)) << pc->debug_output();
    const std::string end = pc->end_line();
    EXPECT_EQ(report_field(end, "exit"), "0") << end;
    EXPECT_EQ(report_field(end, "vector8"), report_field(end, "vector8_at_start")) << end;
    // Bochs' timer counts an odd divisor N in mode 3 so that the loader measures N + 1
    // (17004 for the 17003 of the loader's own test program, on every run alike).
    EXPECT_EQ(report_field(end, "divisor"), emulator() == Emulator::bochs ? "59660" : "59659") << end;
}

INSTANTIATE_TEST_SUITE_P(Pcs, ShippedTest, emulators(), emulator_name);

// The screen after the exit shows the frame trails drew after its last retrace wait:
// the state the host's run log gives at the exit, taken here from the host's machine
// running trails in this process. Bochs' window shows it once its next update comes.
class ShippedTrailsTest : public trails_test::TrailsTest, public ::testing::WithParamInterface<Emulator> {};

TEST_P(ShippedTrailsTest, EndsWithCodeZeroAndLeavesTheHostsLastPicture) {
    if (GetParam() == Emulator::bochs && !bochs_test::missing_part().empty())
        GTEST_SKIP() << bochs_test::missing_part();
    try {
        trails::trails_main();
    } catch (const platform::pc::ProgramEnded&) {}
    const auto pc = boot(GetParam(), shipped_image("trails"), Pace::quick);
    ASSERT_TRUE(pc->wait_for_end(900)) << pc->debug_output();
    EXPECT_EQ(report_field(pc->end_line(), "exit"), "0") << pc->end_line();
    int differing = 640 * 400;
    test_support::wait_until(
        [&] {
            differing = differing_pixels(pc->screen(), machine.screen().video, machine.dac());
            return differing == 0;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(0));
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(Pcs, ShippedTrailsTest, emulators(), emulator_name);

// The memory limits, on QEMU, whose screen's text is read from its memory.
// 192 KB: the program's 64 KB block, one 64000-byte frame, and too little for the second.
TEST(QemuShippedTest, TrailsWithTooLittleMemoryPrintsItsRuntimeErrorAndEndsWith203) {
    boot_test::DiskImage image(shipped("trails"), 192);
    qemu_test::Session pc(image.path);
    ASSERT_TRUE(pc.wait_for_end()) << pc.debug_output();
    EXPECT_EQ(report_field(pc.end_line(), "exit"), "203") << pc.end_line();
    const std::string text = pc.text_screen();
    EXPECT_TRUE(std::regex_search(text, std::regex("Runtime error 203 at [0-9A-F]{4}:[0-9A-F]{4}\\."))) << text;
}

// 256 KB: the block ends at segment 4000h, below intro's back buffer at 6000h.
TEST(QemuShippedTest, IntroWhoseBlockCannotHoldItsBackBufferEndsWithCode8) {
    boot_test::DiskImage image(shipped("intro"), 256);
    qemu_test::Session pc(image.path);
    ASSERT_TRUE(pc.wait_for_end()) << pc.debug_output();
    EXPECT_EQ(report_field(pc.end_line(), "exit"), "8") << pc.end_line();
    EXPECT_NE(pc.text_screen().find("Not enough memory"), std::string::npos) << pc.text_screen();
}

}  // namespace
