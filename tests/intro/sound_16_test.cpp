// The DOS build's 16-bit FM driver and music tick (intro/sound/dos/sound.S) against the
// C++ fm_reset, fm_load_patch and music_tick, run in a real-mode processor on the host
// with its port accesses recorded: the reset, each patch on each channel, and every tick
// from the first through two turns of the chord list (the note lists' jumps, each music
// stage, the chord list's return to its first entry) must make the same port accesses
// in the same order as the C++ on the emulated PC: each register write's index and data
// writes, and between them the status reads that give the chip its time. The busy loop
// after each write touches no port; its length is the one part of the delays not checked.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "intro/intro_state.h"
#include "intro/sound/fm_driver.h"
#include "intro/sound/music.h"
#include "platform/opl2_registers.h"
#include "tests/intro/flight_16_runner.h"
#include "tests/intro/sound_fixture.h"

namespace {

using namespace intro;
using sound_test::PortAccess;
using tools::real_mode::Register;
using Entry = intro_test::Flight16::Entry;

// MusicState up to its saved vector, as sound.S lays it out (sound.cpp checks it on DOS).
constexpr size_t music_bytes = offsetof(MusicState, chord_ticks) + 1;
static_assert(offsetof(MusicState, note_lists) == 20 && offsetof(MusicState, chord_list) == 50 &&
              offsetof(MusicState, chord_position) == 88 && offsetof(MusicState, chord_ticks) == 90);

std::string describe(const PortAccess& a) {
    std::ostringstream out;
    out << std::hex << (a.is_write ? "write 0x" : "read 0x") << a.port;
    if (a.is_write) out << " <- 0x" << int{a.value};
    return out.str();
}

// Nothing where the two agree, else where they first part.
std::string difference(const std::vector<PortAccess>& dos, const std::vector<PortAccess>& cpp) {
    for (size_t i = 0; i < dos.size() && i < cpp.size(); ++i)
        if (dos[i] != cpp[i])
            return "access " + std::to_string(i) + ": 16-bit " + describe(dos[i]) + ", C++ " + describe(cpp[i]);
    if (dos.size() != cpp.size())
        return std::to_string(dos.size()) + " accesses by the 16-bit code, " + std::to_string(cpp.size()) +
               " by the C++";
    return "";
}

class Sound16Test : public sound_test::SoundTest {
protected:
    static constexpr uint16_t music_address = 0x2000;
    static constexpr uint16_t patch_address = 0x2100;

    void SetUp() override {
        SoundTest::SetUp();
        flight16.on_port_out([this](uint16_t port, int, uint32_t value) {
            dos_ports.push_back({true, port, static_cast<uint8_t>(value)});
        });
        flight16.on_port_in([this](uint16_t port, int) {
            dos_ports.push_back({false, port, 0});
            return 0xFFu;
        });
    }

    // A call of the 16-bit entry, and its accesses against the C++'s since the last clear.
    void call_and_compare(Entry entry, std::initializer_list<intro_test::Flight16::RegisterValue> arguments,
                          std::initializer_list<Register> changed, const std::string& what) {
        dos_ports.clear();
        ASSERT_TRUE(flight16.call_with_registers(entry, arguments, changed)) << what << ": " << flight16.failure;
        ASSERT_EQ(difference(dos_ports, recorder.ports), "") << what;
    }

    intro_test::Flight16 flight16{PC_FLIGHT_16};
    std::vector<PortAccess> dos_ports;
};

TEST_F(Sound16Test, ResetWritesAlike) {
    fm_reset();
    call_and_compare(Entry::fm_reset, {}, {Register::eax}, "fm_reset");
}

TEST_F(Sound16Test, EachPatchOnEachChannelWritesAlike) {
    for (const FmPatch* patch : {&patch_a, &patch_b})
        for (uint8_t channel = 0; channel < platform::opl2::channel_count; ++channel) {
            recorder.clear();
            fm_load_patch(channel, *patch);
            std::memcpy(flight16.at(patch_address), patch->bytes.data(), patch->bytes.size());
            call_and_compare(
                Entry::fm_load_patch,
                {{Register::eax, static_cast<uint32_t>(OperatorOffsets[channel] << 8 | channel)},
                 {Register::esi, patch_address}},
                {Register::eax, Register::ebx, Register::esi, Register::edi},
                std::string(patch == &patch_a ? "patch A" : "patch B") + " on channel " + std::to_string(channel));
            if (HasFatalFailure()) return;
        }
}

// The title's ticks at stage 0, a stage the intro never sets (which must act as 0), then
// the flight's stage 1, past the chord list's second return to its first entry.
TEST_F(Sound16Test, EveryTickOfTheSongWritesAndStepsAlike) {
    constexpr int chord_list_turn = 6 * chord_change_ticks;
    const struct {
        int until_tick;
        uint8_t stage;
    } stages[] = {{100, 0}, {200, 2}, {2 * chord_list_turn + 100, 1}};
    std::memcpy(flight16.at(music_address), &music_state, music_bytes);
    int tick = 1;
    for (const auto& s : stages)
        for (; tick <= s.until_tick; ++tick) {
            intro_state.music_stage = s.stage;
            recorder.clear();
            music_tick();
            const std::string what = "tick " + std::to_string(tick);
            call_and_compare(Entry::music_tick, {{Register::eax, s.stage}, {Register::ebx, music_address}},
                             {Register::eax, Register::ecx, Register::edx, Register::esi, Register::edi}, what);
            if (HasFatalFailure()) return;
            ASSERT_EQ(std::memcmp(flight16.at(music_address), &music_state, music_bytes), 0)
                << what << ": the music's state differs";
        }
}

}  // namespace
