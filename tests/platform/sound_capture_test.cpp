// The sound captures: the WAV file's header and samples, the DRO file's header, code
// table, register writes and delays, and files that are valid however the run ended.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "platform/capture/capture.h"
#include "tests/support/program_run.h"
#include "tests/support/sound_analysis.h"

namespace {

using namespace platform::pc;
using test_support::read_bytes;
using test_support::read_le;

// Feeds hand-made samples and register writes straight to the capture objects, then reads the
// finished files back from disk. A capture takes its events in time order, may be told of the
// program's exit, and completes its file in finish(); destroyed before that, it leaves no file.
// WAV files go through the shared reader, DRO files through read_dro, which turns the stored
// delays back into absolute times. The last tests put both kinds through the same failures, and
// every test works in a temporary directory of its own.
class SoundCaptureTest : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir = test_support::make_temp_dir();
    // Has to stay declared after dir: members are initialised in declaration order, and this one
    // is built from it.
    std::string path = dir + "/sound";
};

// ---- WAV ---------------------------------------------------------------------------

TEST_F(SoundCaptureTest, WavHoldsEverySampleAsMono16BitAt49716Hz) {
    auto capture = capture::make_wav_capture(path);
    // Both ends of the 16-bit range, split over two calls, so that the second block must follow
    // the first without a gap or an overwrite.
    const std::vector<int16_t> first{0, 1, -1, 32767}, second{-32768, 1234};
    capture->on_audio(first.data(), first.size());
    capture->on_audio(second.data(), second.size());
    capture->finish();

    const auto wav = test_support::read_wav(path);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->channels, 1);
    EXPECT_EQ(wav->rate, 49716u);
    EXPECT_EQ(wav->bits, 16);
    EXPECT_EQ(wav->samples, (std::vector<int16_t>{0, 1, -1, 32767, -32768, 1234}));
    // A 44-byte header, then six samples of two bytes each.
    EXPECT_EQ(read_bytes(path).size(), 44u + 12u);
    EXPECT_EQ(read_le(read_bytes(path), 28, 4), 49716u * 2);  // bytes a second
}

TEST_F(SoundCaptureTest, AWavWithNoSoundIsAValidEmptyFile) {
    capture::make_wav_capture(path)->finish();
    const auto wav = test_support::read_wav(path);
    ASSERT_TRUE(wav);
    EXPECT_TRUE(wav->samples.empty());
}

// ---- DRO ---------------------------------------------------------------------------

struct DroFile {
    uint32_t pairs = 0, milliseconds = 0;
    // The 0xFF defaults differ from the zeros the header test expects, so a field that was not
    // read cannot pass.
    uint8_t hardware = 0xFF, format = 0xFF, compression = 0xFF, short_delay = 0, long_delay = 0;
    std::vector<uint8_t> codes;
    struct Write {
        uint32_t ms;  // time of the write from the delays before it
        uint8_t reg, value;
        bool operator==(const Write&) const = default;
    };
    std::vector<Write> writes;
    uint32_t total_delay = 0;
    size_t data_bytes = 0;
};

// Walks the fixed 26-byte header, the code table whose length is its last byte, and then the
// two-byte pairs. The checks are EXPECTs because ASSERT cannot be used in a function that returns
// a value.
DroFile read_dro(const std::string& path) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    DroFile dro;
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "DBRAWOPL");
    EXPECT_EQ(read_le(bytes, 8, 2), 2u);
    EXPECT_EQ(read_le(bytes, 10, 2), 0u);
    dro.pairs = read_le(bytes, 12, 4);
    dro.milliseconds = read_le(bytes, 16, 4);
    dro.hardware = bytes.at(20);
    dro.format = bytes.at(21);
    dro.compression = bytes.at(22);
    dro.short_delay = bytes.at(23);
    dro.long_delay = bytes.at(24);
    const size_t table = bytes.at(25);
    dro.codes.assign(bytes.begin() + 26, bytes.begin() + 26 + static_cast<std::ptrdiff_t>(table));
    const size_t data = 26 + table;
    dro.data_bytes = bytes.size() - data;
    // A pair needs both its bytes, so an odd byte at the end is skipped here; it still counts in
    // data_bytes, where the comparison with the header's pair count shows it.
    for (size_t at = data; at + 1 < bytes.size(); at += 2) {
        const uint8_t code = bytes[at], value = bytes[at + 1];
        // Delays are stored less one: a short one covers 1 to 256 ms, a long one 256 to 65536 ms
        // in steps of 256. They add up, so several in a row make one longer wait.
        if (code == dro.short_delay)
            dro.total_delay += value + 1u;
        else if (code == dro.long_delay)
            dro.total_delay += (value + 1u) * 256;
        else
            dro.writes.push_back({dro.total_delay, dro.codes.at(code), value});
    }
    return dro;
}

constexpr VirtualTime ms = units_per_second / 1000;

TEST_F(SoundCaptureTest, DroHeaderAndCodeTableNameTheOpl2sRegisters) {
    capture::make_dro_capture(path)->finish();
    const DroFile dro = read_dro(path);
    EXPECT_EQ(dro.hardware, 0);  // OPL2
    EXPECT_EQ(dro.format, 0);
    EXPECT_EQ(dro.compression, 0);
    // As many codes as the chip has registers: 6 controls, 5 × 18 operator registers and 3 × 9
    // channel registers.
    ASSERT_EQ(dro.codes.size(), 123u);
    // A delay code inside the table would make a write to that register read as a delay.
    EXPECT_GE(dro.short_delay, dro.codes.size());
    EXPECT_GE(dro.long_delay, dro.codes.size());
    EXPECT_NE(dro.short_delay, dro.long_delay);
    // The registers of channel 8's carrier and of the last channel's groups are there;
    // the operator groups' gaps are not.
    for (int reg : {0x01, 0x04, 0x08, 0x20, 0x35, 0x55, 0x75, 0x95, 0xA8, 0xB8, 0xBD, 0xC8, 0xE0, 0xF5})
        EXPECT_NE(std::find(dro.codes.begin(), dro.codes.end(), reg), dro.codes.end()) << reg;
    for (int reg : {0x00, 0x05, 0x26, 0x27, 0x36, 0xA9, 0xBE, 0xF6})
        EXPECT_EQ(std::find(dro.codes.begin(), dro.codes.end(), reg), dro.codes.end()) << reg;
    EXPECT_EQ(dro.pairs, 0u);
    EXPECT_EQ(dro.data_bytes, 0u);
}

TEST_F(SoundCaptureTest, DroWritesCarryTheirTimesInWholeMillisecondsWithLongDelaysSplit) {
    auto capture = capture::make_dro_capture(path);
    capture->on_opl_write(0, 0x20, 0xC1);
    capture->on_opl_write(0, 0x05, 0x00);               // no such register: left out
    capture->on_opl_write(ms * 3 / 2, 0xA0, 0x6B);      // 1.5 ms: lands on 1
    capture->on_opl_write(ms * 2, 0xB0, 0x25);          // 2 ms
    capture->on_opl_write(ms * 2 + 1, 0xB0, 0x05);      // same millisecond: no delay
    // The gap from 2 to 70000 ms is 69998 ms, which takes more than one delay code, for example
    // 65536 + 4352 + 110.
    capture->on_opl_write(ms * 70000 + 7, 0xF5, 0x03);  // a delay longer than 65536 ms
    // The exit comes 300 ms after the last write, so the data has to end in delays with no write
    // behind them.
    capture->on_exit({ms * 70300, 0, {}, 59659});
    capture->finish();

    const DroFile dro = read_dro(path);
    const std::vector<DroFile::Write> expected{
        {0, 0x20, 0xC1}, {1, 0xA0, 0x6B}, {2, 0xB0, 0x25}, {2, 0xB0, 0x05}, {70000, 0xF5, 0x03}};
    EXPECT_EQ(dro.writes, expected);
    EXPECT_EQ(dro.total_delay, 70300u);  // up to the program's end
    EXPECT_EQ(dro.milliseconds, 70300u);
    // The header's count covers delay pairs as well as writes.
    EXPECT_EQ(dro.pairs * 2, dro.data_bytes);
}

TEST_F(SoundCaptureTest, DroDelaysOfTimerTicksNeverDrift) {
    auto capture = capture::make_dro_capture(path);
    // The fraction is the point: rounding each gap to 14 ms by itself would lose about 1250 ms
    // over 5000 ticks.
    const VirtualTime tick = timer_period(17003);  // 14.2501... ms
    for (int64_t n = 1; n <= 5000; ++n) capture->on_opl_write(n * tick, 0xA1, static_cast<uint8_t>(n));
    capture->finish();
    const DroFile dro = read_dro(path);
    ASSERT_EQ(dro.writes.size(), 5000u);
    // Each time is rounded down from the absolute time, not from the previous write: ticks 1 to 4
    // land on 14, 28, 42 and 57 ms, so the fourth gap is 15 ms.
    for (int64_t n = 1; n <= 5000; ++n)
        ASSERT_EQ(dro.writes[n - 1].ms, static_cast<uint32_t>(n * tick / ms)) << "tick " << n;
    EXPECT_EQ(dro.milliseconds, 5000 * tick / ms);  // the run was cut short after its last write
}

// ---- both --------------------------------------------------------------------------

TEST_F(SoundCaptureTest, AnUnwritableFileFailsAtOnceNamingItAndAnUnfinishedOneIsRemoved) {
    for (auto make : {capture::make_wav_capture, capture::make_dro_capture}) {
        try {
            // The error must come from making the capture, before any event reaches it.
            make(dir + "/no-such-folder/x");
            ADD_FAILURE() << "no error";
        } catch (const HostError& error) {
            EXPECT_NE(std::string(error.what()).find(dir + "/no-such-folder/x"), std::string::npos);
        }
        { auto unfinished = make(path); }
        // The capture went out of scope without finish(), so its destructor has to have removed
        // the file.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(SoundCaptureTest, AFileThatCannotBeCompletedIsAHostErrorAndADeviceIsNeverRemoved) {
    // A device of the test's own that fails every write as a full disk does.
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod needs root";
    // The second target reaches the device through a link, and neither the link nor the device
    // behind it may be deleted.
    std::filesystem::create_symlink(path, dir + "/link");
    for (const auto& target : {path, dir + "/link"})
        for (auto make : {capture::make_wav_capture, capture::make_dro_capture}) {
            auto capture = make(target);
            const std::vector<int16_t> samples(100000, 7);
            // The DRO capture gets no register write here, so its finish() has to fail even with
            // no music recorded.
            capture->on_audio(samples.data(), samples.size());
            EXPECT_THROW(capture->finish(), HostError);
            EXPECT_TRUE(std::filesystem::is_character_file(path));
            EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link"));
        }
}

}  // namespace
