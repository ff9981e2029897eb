// intro's music in whole headless runs: the run log's ticks and OPL2 writes, the WAV's
// pitch, the DRO file as adplay plays it, and both files after a run cut short.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/opl2_registers.h"
#include "tests/support/program_run.h"
#include "tests/support/sound_analysis.h"
#include "tests/support/wait_until.h"

namespace {

namespace opl2 = platform::opl2;
using test_support::ProgramRun;
using test_support::run_program;

// Seconds per tick: the PC timer's input clock of 1193182 Hz divided by 17003, about 14.250 ms or
// 70.18 ticks a second.
constexpr double tick_seconds = 17003.0 / 1193182.0;
// Slightly longer than a tick, about 14.268 ms, so ticks slowly gain on refreshes; numbers of the
// two cannot be exchanged over a long run.
constexpr double refresh_seconds = 359200.0 / 25175000.0;
constexpr double chip_rate = 49716;

struct Write {
    int reg, value;
    // Lets whole write sequences be compared with EXPECT_EQ, in order as well as in content.
    bool operator==(const Write&) const = default;
};

// The opl events of the log by the tick they follow (0: before the first tick).
std::map<int64_t, std::vector<Write>> writes_by_tick(const ProgramRun& run) {
    std::map<int64_t, std::vector<Write>> ticks;
    int64_t tick = 0;
    // Relies on the log being in time order. A tick without writes gets no entry, so at() throws
    // for it, and writes after the last tick are filed under that tick.
    for (const auto& event : run.log) {
        if (event.at("event") == "tick") tick = event.at("n");
        if (event.at("event") == "opl") ticks[tick].push_back({event.at("reg"), event.at("val")});
    }
    return ticks;
}

// Ticks on which channel's key goes on.
std::vector<int64_t> key_ons(const std::map<int64_t, std::vector<Write>>& ticks, int channel, int64_t from,
                             int64_t to) {
    std::vector<int64_t> starts;
    // Both ends of the range count. Each write with the key bit set adds its tick, whether or not
    // the key was already down, so two such writes in one tick list it twice.
    for (auto it = ticks.lower_bound(from); it != ticks.end() && it->first <= to; ++it)
        for (const auto& w : it->second)
            if (w.reg == opl2::channel_register(opl2::key_block_frequency, static_cast<uint8_t>(channel)) &&
                opl2::key_on(static_cast<uint8_t>(w.value)))
                starts.push_back(it->first);
    return starts;
}

std::vector<Write> reset_writes() {
    std::vector<Write> writes;
    // 0x00 to 0xF4 makes 245 writes; with the three below the sequence is 248 long, the length the
    // shutdown check cuts off.
    for (int reg = 0; reg <= 0xF4; ++reg) writes.push_back({reg, 0});
    // Bit 5 of register 0x01 enables waveform selection. It must follow the clearing loop, which
    // zeroes that register, or the patches' 0xE0 values would have no effect.
    writes.insert(writes.end(), {{0x01, 0x20}, {0x08, 0x00}, {0xBD, 0x00}});
    return writes;
}

class IntroMusicRun : public ::testing::Test {
protected:
    // One run serves the whole suite, since the tests only read its log.
    static void SetUpTestSuite() { run = new ProgramRun(run_program(INTRO_BINARY, {"--headless"})); }
    static void TearDownTestSuite() { delete run; }
    static ProgramRun* run;
};
ProgramRun* IntroMusicRun::run = nullptr;

TEST_F(IntroMusicRun, TheChipIsResetAndLoadedBeforeTheFirstTickAndResetAgainAfterTheLast) {
    ASSERT_EQ(run->exit_status, 0) << run->standard_error;
    const auto ticks = writes_by_tick(*run);
    std::vector<Write> start_up = reset_writes();
    // Register order of one patch load, a row per channel: both operators' registers in pairs,
    // then the channel's own. The fourth row starts at 0x28 because operator offsets 6 and 7 do
    // not exist on the chip.
    const std::vector<std::vector<int>> patch_registers{
        {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xE0, 0xE3, 0xC0},
        {0x21, 0x24, 0x41, 0x44, 0x61, 0x64, 0x81, 0x84, 0xE1, 0xE4, 0xC1},
        {0x22, 0x25, 0x42, 0x45, 0x62, 0x65, 0x82, 0x85, 0xE2, 0xE5, 0xC2},
        {0x28, 0x2B, 0x48, 0x4B, 0x68, 0x6B, 0x88, 0x8B, 0xE8, 0xEB, 0xC3}};
    const std::vector<int> patch_a{0xC1, 0xC1, 0xC0, 0xC0, 0xF6, 0xF6, 0x35, 0x35, 0x03, 0x03, 0x07};
    const std::vector<int> patch_b{0xC3, 0xC3, 0x0F, 0x0F, 0xF0, 0xF0, 0x30, 0x30, 0x02, 0x03, 0x01};
    // Channel 0 gets patch A, channels 1 to 3 patch B. With the 248 reset writes this makes 292
    // writes under key 0, starting the patches with 0x20 = 0xC1.
    for (size_t channel = 0; channel < 4; ++channel)
        for (size_t i = 0; i < 11; ++i)
            start_up.push_back({patch_registers[channel][i], (channel == 0 ? patch_a : patch_b)[i]});
    EXPECT_EQ(ticks.at(0), start_up);
    // Everything up to the first later write must carry time zero exactly, so start-up takes no
    // time in the log.
    for (const auto& event : run->events("opl")) {
        if (event.at("t").get<double>() > 0) break;
        ASSERT_EQ(event.at("t"), 0.0);
    }

    const auto& last_tick = ticks.rbegin()->second;
    // The closing reset follows the last tick's own writes under the same key, so only the tail is
    // compared; the tick must hold at least 248 writes.
    const std::vector<Write> shutdown(last_tick.end() - 248, last_tick.end());
    EXPECT_EQ(shutdown, reset_writes());
    EXPECT_EQ(run->last().at("timer_divisor"), 59659);
    EXPECT_NEAR(run->events("opl").back().at("t").get<double>(), run->last().at("t").get<double>(), 1e-12);
}

TEST_F(IntroMusicRun, TicksFollowTheTimerFromTheInstallToTheRemoval) {
    const auto tick_events = run->events("tick");
    const double end = run->last().at("t");
    // The cast drops the fraction: a tick period still running when the program ends has produced
    // no tick.
    ASSERT_EQ(tick_events.size(), static_cast<size_t>(end / tick_seconds));
    for (size_t i = 0; i < tick_events.size(); ++i) {
        ASSERT_EQ(tick_events[i].at("n"), i + 1);
        // Each time is measured from the start, not from the tick before, so a small drift cannot
        // build up unnoticed.
        ASSERT_NEAR(tick_events[i].at("t").get<double>(), static_cast<double>(i + 1) * tick_seconds, 1e-9);
    }
    const auto ticks = writes_by_tick(*run);
    // clang-format off
    EXPECT_EQ(ticks.at(1), (std::vector<Write>{{0xA0, 0x00}, {0xB0, 0x00}, {0xA0, 0x6B}, {0xB0, 0x25},
                                               {0xA1, 0x63}, {0xB1, 0x26}, {0xA2, 0x00}, {0xB2, 0x00},
                                               {0xA2, 0x6B}, {0xB2, 0x25}, {0xA3, 0x63}, {0xB3, 0x26}}));
    // clang-format on
    EXPECT_EQ(ticks.at(253)[1], (Write{0xB1, 0x2A}));  // the first chord change, heard
}

TEST_F(IntroMusicRun, ThePulseBeginsWithTheFirstTickAfterTheTitlesFiveHundredthRetrace) {
    // The tick right after retrace 500 is the first to see music_stage: the note of
    // tick 497 is list A's first (21 ticks), every one from tick 518 on list B's.
    const auto& log = run->log;
    auto after_500 = std::find_if(
        log.begin(), log.end(), [](const nlohmann::json& e) { return e.at("event") == "refresh" && e.at("n") == 500; });
    ASSERT_NE(after_500, log.end());
    auto next_tick =
        std::find_if(after_500, log.end(), [](const nlohmann::json& e) { return e.at("event") == "tick"; });
    // Retrace 500 falls at about 7.1341 s, tick 500 at 7.1251 s and tick 501 at 7.1393 s, so one
    // more tick than retraces has begun by then.
    EXPECT_EQ(next_tick->at("n"), 501);
    EXPECT_GT(next_tick->at("t").get<double>(), 500 * refresh_seconds);

    const auto ticks = writes_by_tick(*run);
    // The gaps are 21, 41 and 21 ticks, then 11 throughout: the note begun at 497 runs its full
    // length before the faster pulse takes over at 518.
    const std::vector<int64_t> expected{435, 456, 497, 518, 529, 540, 551, 562, 573, 584, 595};
    EXPECT_EQ(key_ons(ticks, 0, 430, 600), expected);
    EXPECT_EQ(key_ons(ticks, 2, 430, 600), expected);
}

// ---- the sound ---------------------------------------------------------------------

class IntroSoundFiles : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir = test_support::make_temp_dir();
};

// Voice 0 opens the tune: F-number 363 in block 1 with patch A's multiplier 1. Its
// waveform 3 repeats every half turn of the operator's phase, so the note's
// fundamental is twice the nominal pitch.
constexpr double voice0_nominal = 363 * chip_rate / (1 << 19);
// 363 * 49716 / 524288 is about 34.42 Hz, doubled to 68.84 Hz. The 20 to 120 Hz search covers
// both, so a tone an octave low would be found and rejected.
constexpr double voice0_fundamental = 2 * 1 * voice0_nominal;

TEST_F(IntroSoundFiles, TheWavOfTheFirstSecondSoundsVoiceZerosPitchWithEitherCore) {
    for (const char* core : {"nuked", "ym3812"}) {
        const std::string wav_path = dir + "/" + core + ".wav";
        const ProgramRun run = run_program(INTRO_BINARY, {"--headless", "--opl", core, "--wav", wav_path}, false);
        ASSERT_EQ(run.exit_status, 0) << run.standard_error;
        const auto wav = test_support::read_wav(wav_path);
        ASSERT_TRUE(wav) << core;
        // One channel means a sample is a frame, so the first 49716 samples below are exactly one
        // second.
        ASSERT_EQ(wav->channels, 1);
        ASSERT_EQ(wav->rate, 49716u);
        ASSERT_GE(wav->frames(), 49716u);
        const std::vector<int16_t> first_second(wav->samples.begin(), wav->samples.begin() + 49716);
        EXPECT_GT(test_support::rms(first_second), 500) << core;
        EXPECT_NEAR(test_support::peak_frequency(first_second, chip_rate, 20, 120), voice0_fundamental, 0.5) << core;
    }
}

TEST_F(IntroSoundFiles, AdplayPlaysTheDroAsLongAsTheWavLastsAndAtTheSamePitch) {
    const std::string adplay = "/usr/bin/adplay";
    ASSERT_TRUE(std::filesystem::exists(adplay)) << "adplay is missing: run scripts/install-deps";
    const std::string wav_path = dir + "/intro.wav", dro_path = dir + "/intro.dro", played = dir + "/played.wav";
    const ProgramRun run = run_program(INTRO_BINARY, {"--headless", "--wav", wav_path, "--dro", dro_path}, false);
    ASSERT_EQ(run.exit_status, 0) << run.standard_error;
    // Rendering at the chip's own rate lets frame counts be compared directly with the WAV's.
    const ProgramRun play = run_program(
        adplay, {"-O", "disk", "-d", played, "-o", "-q", "--16bit", "--stereo", "-f", "49716", "-e", "nuked", dro_path},
        false);
    ASSERT_EQ(play.exit_status, 0) << play.standard_error;

    const auto wav = test_support::read_wav(wav_path);
    const auto adplay_wav = test_support::read_wav(played);
    ASSERT_TRUE(wav && adplay_wav);
    // adplay writes whole buffers of 512 frames, so its file ends up to one buffer
    // later than the sound it plays.
    const auto frames = static_cast<int64_t>(wav->frames());
    const auto played_frames = static_cast<int64_t>(adplay_wav->frames());
    // One millisecond is 49.7 frames, hence the allowance of 50.
    EXPECT_GE(played_frames, frames - 50);  // the DRO's delays round down to whole milliseconds
    EXPECT_LT(played_frames, frames + 512);

    std::vector<int16_t> left;
    // Stereo samples are interleaved, so the even ones are the left channel.
    for (size_t i = 0; i < 49716; ++i) left.push_back(adplay_wav->samples[2 * i]);
    EXPECT_GT(test_support::rms(left), 500);
    EXPECT_NEAR(test_support::peak_frequency(left, chip_rate, 20, 120), voice0_fundamental, 0.5);
}

TEST_F(IntroSoundFiles, ARunCutShortByCtrlCLeavesBothFilesCompleteAndAsLong) {
    const std::string wav_path = dir + "/cut.wav", dro_path = dir + "/cut.dro";
    const pid_t pid =
        test_support::start(test_support::Child({INTRO_BINARY, "--headless", "--wav", wav_path, "--dro", dro_path}));
    // Must hold before the kill below: a pid of 0 or -1 would signal a whole group of processes
    // instead of the child.
    ASSERT_GT(pid, 0);
    // Stop it once some sound has reached the file, long before the tune's 30 seconds.
    ASSERT_TRUE(test_support::wait_until([&] { return test_support::capture_bytes_so_far(wav_path) > 200000; },
                                         std::chrono::seconds(120)));
    kill(pid, SIGINT);
    // 130 is the shell convention for an end by SIGINT, 128 + 2.
    EXPECT_EQ(test_support::wait_for(pid), 130);

    const auto wav = test_support::read_wav(wav_path);
    ASSERT_TRUE(wav);
    const double seconds = static_cast<double>(wav->frames()) / chip_rate;
    // 200000 bytes of 16-bit mono are about 2 seconds, so the bound leaves room.
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 29.0);
    const std::vector<uint8_t> dro = test_support::read_bytes(dro_path);
    ASSERT_GE(dro.size(), 26u);
    // The DRO header is 26 bytes, its last one the length of the register table that precedes the
    // data.
    const size_t data = 26 + dro[25];
    // The header counts pairs of a register code and a value, two bytes each.
    EXPECT_EQ(test_support::read_le(dro, 12, 4) * 2, dro.size() - data);  // every pair counted
    EXPECT_NEAR(test_support::read_le(dro, 16, 4) / 1000.0, seconds, 0.002);
}

}  // namespace
