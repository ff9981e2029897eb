// The probe builds in DOSBox against the emulated PC: the same refresh records (intro's
// still screens outside their text cells, and inside them by glyph shape, since
// DOSBox's DOS writes console text in colour 15 where MS-DOS hands the BIOS colour 7),
// the same OPL2 writes tick for tick, the same state at exit, and stacks that stayed
// within their sizes.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "intro/still_screens.h"
#include "platform/capture/crc32.h"
#include "platform/capture/run_log.h"
#include "tests/dos/dosbox_session.h"
#include "tests/support/program_run.h"
#include "tests/support/still_screen_picture.h"

namespace dos_test {
namespace {

using nlohmann::json;
using test_support::events_of;

// The probe needs about a third of a million instructions a refresh for its CRCs.
constexpr int probe_cycles = 100000;

struct ProbeRun {
    bool finished = false;
    std::string output;
    std::vector<json> log;
};

ProbeRun run_probe(const std::string& program) {
    DosboxSession session;
    session.files = {probed(program + ".com")};
    session.commands = {program + ".com"};
    session.cycles = probe_cycles;
    Dosbox dosbox(session);
    ProbeRun run;
    run.finished = dosbox.finish();
    run.output = dosbox.output();
    run.log = test_support::read_run_log(dosbox.drive() + "/PROBE.LOG");
    return run;
}

// A record without its time, which the DOS run has no way of knowing.
json untimed(json record) {
    record.erase("t");
    record.erase("n");
    return record;
}

void expect_stacks_within_their_sizes(const std::vector<json>& log) {
    const std::vector<json> stacks = events_of(log, "stacks");
    ASSERT_EQ(stacks.size(), 1u);
    const json& s = stacks[0];
    EXPECT_LT(s.at("main_bytes"), s.at("main_size"));
    EXPECT_LT(s.at("handler_bytes"), s.at("handler_size"));
    std::printf("stack depths: main %d of %d bytes, handler %d of %d bytes\n", s.at("main_bytes").get<int>(),
                s.at("main_size").get<int>(), s.at("handler_bytes").get<int>(), s.at("handler_size").get<int>());
}

void expect_same_exit(const std::vector<json>& host, const std::vector<json>& dos) {
    const std::vector<json> dos_exit = events_of(dos, "exit");
    ASSERT_EQ(dos_exit.size(), 1u);
    EXPECT_EQ(untimed(dos_exit[0]), untimed(host.back()));
}

class DosProbeTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DosProbeTest, EveryRefreshAndTheExitMatchTheHost) {
    const std::string program = GetParam();
    const test_support::ProgramRun host =
        test_support::run_program(program == "flag" ? FLAG_BINARY : TRAILS_BINARY, {"--headless"});
    const ProbeRun dos = run_probe(program);
    ASSERT_TRUE(dos.finished) << dos.output;
    EXPECT_TRUE(events_of(dos.log, "overflow").empty());

    const std::vector<json> host_refreshes = host.events("refresh");
    const std::vector<json> dos_refreshes = events_of(dos.log, "refresh");
    ASSERT_EQ(dos_refreshes.size(), host_refreshes.size());
    for (size_t i = 0; i < host_refreshes.size(); ++i)
        ASSERT_EQ(untimed(dos_refreshes[i]), untimed(host_refreshes[i])) << "refresh " << i + 1;
    expect_same_exit(host.log, dos.log);
    expect_stacks_within_their_sizes(dos.log);
}

INSTANTIATE_TEST_SUITE_P(FlagAndTrails, DosProbeTest, ::testing::Values("flag", "trails"));

// ---- intro ----------------------------------------------------------------------

// A CRC-32 as the run log writes it.
std::string crc_text(const std::vector<uint8_t>& bytes) {
    return platform::pc::capture::crc32_text(platform::pc::capture::crc32_of(bytes.data(), bytes.size()));
}

struct Cell {
    int row, column;
};

template <size_t count>
std::vector<Cell> cells_of(const std::array<intro::ScreenLine, count>& lines) {
    std::vector<Cell> cells;
    for (const intro::ScreenLine& line : lines)
        for (int i = 0; line.text[i] != '$'; ++i) cells.push_back({line.row, line.column + i});
    return cells;
}

// A still screen of the host, and the two figures the probe gives for a picture with
// console text: its CRC with the text cells cleared, and its glyphs' shapes.
struct StillScreen {
    std::vector<uint8_t> picture;
    std::vector<Cell> cells;

    std::string outside_text_crc() const {
        std::vector<uint8_t> outside = picture;
        for (const Cell& cell : cells)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) outside[320 * (8 * cell.row + y) + 8 * cell.column + x] = 0;
        return crc_text(outside);
    }
    std::string text_shape_crc() const {
        std::vector<uint8_t> shapes;
        for (const Cell& cell : cells)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    shapes.push_back(picture[320 * (8 * cell.row + y) + 8 * cell.column + x] != 0);
        return crc_text(shapes);
    }
};

// What the probe records for a line of console text.
json text_record(const intro::ScreenLine& line) {
    return {
        {"event", "text"}, {"row", line.row}, {"column", line.column}, {"length", std::string(line.text).find('$')}};
}

// The OPL2 writes grouped by tick: group 0 holds those made before the first tick.
std::vector<std::vector<std::pair<int, int>>> writes_by_tick(const std::vector<json>& log) {
    std::vector<std::vector<std::pair<int, int>>> groups(1);
    for (const json& record : log) {
        if (record.at("event") == "tick") groups.emplace_back();
        if (record.at("event") == "opl") groups.back().emplace_back(record.at("reg"), record.at("val"));
    }
    return groups;
}

TEST(DosIntroProbeTest, ScreensFlightFadeMusicAndExitMatchTheHost) {
    const test_support::ProgramRun host = test_support::run_program(INTRO_BINARY, {"--headless"});
    const ProbeRun dos = run_probe("intro");
    ASSERT_TRUE(dos.finished) << dos.output;
    EXPECT_TRUE(events_of(dos.log, "overflow").empty());

    // The console's lines land in the cells the screens name.
    std::vector<json> expected_text;
    expected_text.reserve(intro::title_lines.size() + intro::closing_lines.size());
    for (const auto& line : intro::title_lines) expected_text.push_back(text_record(line));
    for (const auto& line : intro::closing_lines) expected_text.push_back(text_record(line));
    EXPECT_EQ(events_of(dos.log, "text"), expected_text);

    // The host's still screens, known by their CRC in its log.
    std::map<std::string, StillScreen> still_screens;
    for (const StillScreen& screen :
         {StillScreen{test_support::still_screen_picture(test_support::title_texts), cells_of(intro::title_lines)},
          StillScreen{test_support::still_screen_picture(test_support::closing_texts), cells_of(intro::closing_lines)}})
        still_screens[crc_text(screen.picture)] = screen;

    // One record per retrace of the screens and the fade and one per pass of the flight,
    // on both: the DOS flight is unpaced, and the probe records at the host's pacing point.
    const std::vector<json> host_refreshes = host.events("refresh");
    const std::vector<json> dos_refreshes = events_of(dos.log, "refresh");
    ASSERT_EQ(dos_refreshes.size(), host_refreshes.size());
    std::set<std::string> compared_by_shape;
    for (size_t i = 0; i < host_refreshes.size(); ++i) {
        const json host_record = untimed(host_refreshes[i]);
        json dos_record = untimed(dos_refreshes[i]);
        const auto screen = still_screens.find(host_record.value("video_crc32", ""));
        if (screen == still_screens.end()) {
            // The probe keeps the text cells until the next mode set, over the flight too.
            dos_record.erase("outside_text_crc32");
            dos_record.erase("text_shape_crc32");
            ASSERT_EQ(dos_record, host_record) << "refresh " << i + 1;
            continue;
        }
        ASSERT_TRUE(dos_record.contains("outside_text_crc32")) << "refresh " << i + 1 << " shows no console text";
        ASSERT_EQ(dos_record.at("dac_crc32"), host_record.at("dac_crc32")) << "refresh " << i + 1;
        ASSERT_EQ(dos_record.at("outside_text_crc32"), screen->second.outside_text_crc()) << "refresh " << i + 1;
        ASSERT_EQ(dos_record.at("text_shape_crc32"), screen->second.text_shape_crc()) << "refresh " << i + 1;
        compared_by_shape.insert(screen->first);
    }
    EXPECT_EQ(compared_by_shape.size(), 2u);  // both screens were seen

    // The tune: the reset at the end follows the last tick on both, after the handler
    // is gone; before it, every tick the two runs share made the same writes.
    auto host_ticks = writes_by_tick(host.log);
    auto dos_ticks = writes_by_tick(dos.log);
    constexpr size_t reset_writes = 0xF5 + 3;
    ASSERT_GE(host_ticks.back().size(), reset_writes);
    ASSERT_GE(dos_ticks.back().size(), reset_writes);
    EXPECT_TRUE(std::equal(host_ticks.back().end() - reset_writes, host_ticks.back().end(),
                           dos_ticks.back().end() - reset_writes));
    host_ticks.back().resize(host_ticks.back().size() - reset_writes);
    dos_ticks.back().resize(dos_ticks.back().size() - reset_writes);
    const size_t shared = std::min(host_ticks.size(), dos_ticks.size());
    EXPECT_GT(shared, 1000u);
    for (size_t m = 0; m < shared; ++m) ASSERT_EQ(dos_ticks[m], host_ticks[m]) << "tick " << m;

    expect_same_exit(host.log, dos.log);
    expect_stacks_within_their_sizes(dos.log);
}

}  // namespace
}  // namespace dos_test
