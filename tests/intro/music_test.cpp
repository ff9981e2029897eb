// The music sequencer: the writes of each tick, the voices' note starts, music_stage,
// the chord changes, note lengths, and the timer's install, interrupt and removal.

#include "intro/sound/music.h"

#include <gtest/gtest.h>

#include "intro/intro.h"
#include "intro/program_reset.h"
#include "platform/opl2_registers.h"
#include "tests/intro/sound_fixture.h"

namespace {

using namespace sound_test;
namespace opl2 = platform::opl2;
using platform::pc::timer_period;
using platform::pc::VirtualTime;

// The OPL2 writes of ticks 1 to count, one list per tick; music_stage is set to stage
// just before tick stage_tick (never when it is 0).
class MusicTest : public SoundTest {
protected:
    // Index n of the result holds tick n's writes and index 0 stays empty. Nothing is reset here,
    // so a second call goes on from the voices' present state unless the test puts music_state
    // back first.
    std::vector<std::vector<OplWrite>> run_ticks(int count, int stage_tick = 0, uint8_t stage = 1) {
        std::vector<std::vector<OplWrite>> writes(count + 1);
        for (int tick = 1; tick <= count; ++tick) {
            if (tick == stage_tick) intro::intro_state.music_stage = stage;
            recorder.clear();
            intro::music_tick();
            writes[tick] = recorder.opl;
        }
        return writes;
    }
};

// Ticks on which a channel's key goes on, with the frequency word it goes on with.
struct NoteStart {
    int tick;
    uint16_t word;
    bool operator==(const NoteStart&) const = default;
};

// Rebuilds each frequency word from the two register writes that carry it. A write of 0x63 to 0xA1
// and then 0x26 to 0xB1 gives 0x0663, the key bit 0x20 being dropped. A legato voice's write
// counts as a start too, although its key was already on.
std::vector<NoteStart> note_starts(const std::vector<std::vector<OplWrite>>& ticks, int channel) {
    std::vector<NoteStart> starts;
    const auto ch = static_cast<uint8_t>(channel);
    for (size_t tick = 1; tick < ticks.size(); ++tick) {
        // The low byte is remembered within one tick only, so it has to be written before the
        // key-on write of the same tick. The zero of a key-off pair is overwritten by the new
        // note's low byte.
        uint8_t low = 0;
        for (const auto& w : ticks[tick]) {
            if (w.reg == opl2::channel_register(opl2::frequency_low, ch)) low = w.value;
            if (w.reg == opl2::channel_register(opl2::key_block_frequency, ch) && opl2::key_on(w.value))
                starts.push_back({static_cast<int>(tick),
                                  static_cast<uint16_t>(opl2::block_and_frequency_high(w.value) << 8 | low)});
        }
    }
    return starts;
}

std::vector<int> start_ticks(const std::vector<NoteStart>& starts) {
    std::vector<int> ticks;
    ticks.reserve(starts.size());
    for (const auto& s : starts) ticks.push_back(s.tick);
    return ticks;
}

// The last tick is included only when the steps land on it: (1, 4, 200) ends at 197 and (125, 11,
// 300) at 290. The step must be positive or the loop does not end.
std::vector<int> ticks_from(int first, int step, int last) {
    std::vector<int> ticks;
    for (int t = first; t <= last; t += step) ticks.push_back(t);
    return ticks;
}

// List C's three frequency words as they stand.
std::array<uint16_t, 3> list_c_words() {
    std::array<uint16_t, 3> words{};
    for (int note = 0; note < 3; ++note) {
        // A note's record starts with its frequency word, low byte first, so the bytes 0x63 and
        // 0x06 read as 0x0663. Its duration byte follows at offset 2.
        const auto at = intro::list_c + note * intro::record_bytes;
        words[note] =
            static_cast<uint16_t>(intro::music_state.note_lists[at] | intro::music_state.note_lists[at + 1] << 8);
    }
    return words;
}

TEST_F(MusicTest, TickOneKeysOffAndOnVoicesZeroAndTwoAndStartsTheLegatoVoices) {
    const auto ticks = run_ticks(1);
    // The order of the writes counts as well as their values. Voices 0 and 2 write a pair of zeros
    // first, which drops the key so that the note is struck afresh; 0x25 is then the key bit 0x20
    // over the high byte 0x05 of the word 0x056B.
    const std::vector<OplWrite> expected{
        {0xA0, 0x00}, {0xB0, 0x00}, {0xA0, 0x6B}, {0xB0, 0x25},  // voice 0
        {0xA1, 0x63}, {0xB1, 0x26},                              // voice 1
        {0xA2, 0x00}, {0xB2, 0x00}, {0xA2, 0x6B}, {0xB2, 0x25},  // voice 2
        {0xA3, 0x63}, {0xB3, 0x26},                              // voice 3
    };
    EXPECT_EQ(ticks[1], expected);
    EXPECT_TRUE(run_ticks(3)[2].empty());  // nothing starts on tick 2
}

TEST_F(MusicTest, VoicesStartNotesOnTheirListsRhythm) {
    const auto ticks = run_ticks(200);
    // List A alternates notes of 21 and 41 ticks: 1 + 21 = 22, 22 + 41 = 63, 63 + 21 = 84, and so
    // on.
    const std::vector<int> list_a_starts{1, 22, 63, 84, 125, 146, 187};
    EXPECT_EQ(start_ticks(note_starts(ticks, 0)), list_a_starts);
    EXPECT_EQ(start_ticks(note_starts(ticks, 2)), list_a_starts);
    // List C's duration bytes are 3, so each of its notes lasts 4 ticks.
    EXPECT_EQ(start_ticks(note_starts(ticks, 1)), ticks_from(1, 4, 200));
    EXPECT_EQ(start_ticks(note_starts(ticks, 3)), ticks_from(1, 4, 200));
    // The arpeggio falls through list C's three words; the legato voices never key off.
    const auto arpeggio = note_starts(ticks, 1);
    EXPECT_EQ(arpeggio[0].word, 0x0663);
    EXPECT_EQ(arpeggio[1].word, 0x05E5);
    EXPECT_EQ(arpeggio[2].word, 0x0598);
    // The fourth note is the first word again: the list wraps after three.
    EXPECT_EQ(arpeggio[3].word, 0x0663);
    for (const auto& tick : ticks)
        for (const auto& w : tick)
            EXPECT_FALSE(opl2::is_key_block_frequency(w.reg) &&
                         (opl2::channel_offset(w.reg) == 1 || opl2::channel_offset(w.reg) == 3) &&
                         !opl2::key_on(w.value));
}

TEST_F(MusicTest, MusicStageSwitchesVoicesZeroAndTwoToTheElevenTickPulse) {
    const auto ticks = run_ticks(300, 100);
    // Tick 100 falls inside the 41-tick note begun at 84. That note still runs its full length, so
    // the pulse can only take over at 84 + 41 = 125.
    std::vector<int> expected{1, 22, 63, 84};
    for (int t : ticks_from(125, 11, 300)) expected.push_back(t);
    for (int channel : {0, 2}) {
        const auto starts = note_starts(ticks, channel);
        EXPECT_EQ(start_ticks(starts), expected) << channel;
        // The pulse keeps list A's frequency word, so the change of stage is heard in the rhythm
        // and not in the pitch.
        for (const auto& s : starts) EXPECT_EQ(s.word, 0x056B);
    }
    // Set on a tick that starts a note: that note is still list A's (41 ticks long).
    intro::music_state = {};
    // The first run left music_stage at 1; without this the second run would have the stage set
    // from its first tick instead of from tick 22.
    intro::intro_state = {};
    const auto on_a_start = run_ticks(120, 22);
    // The note begun at 22 ends at 22 + 41 = 63, and from there the starts are 11 ticks apart.
    EXPECT_EQ(start_ticks(note_starts(on_a_start, 0)), (std::vector<int>{1, 22, 63, 74, 85, 96, 107, 118}));
}

TEST_F(MusicTest, OnlyTheValueOneOfMusicStageCounts) {
    const auto unset = run_ticks(200);
    intro::music_state = {};
    // Comparing all the writes of 200 ticks, not just the note starts, shows that a stage of 2
    // changes nothing at all.
    EXPECT_EQ(run_ticks(200, 100, 2), unset);
}

TEST_F(MusicTest, TheFirstChordChangeComesAtTheEndOfTick250) {
    const auto ticks = run_ticks(260);
    const auto arpeggio = note_starts(ticks, 1);
    auto word_on = [&](int tick) {
        for (const auto& s : arpeggio)
            if (s.tick == tick) return s.word;
        // Zero means that no note starts on that tick. No expected word is zero, so a missing note
        // fails the comparison. The type is spelled out because both returns of the lambda must
        // agree.
        return uint16_t{0};
    };
    // Voice 1 starts a note every 4 ticks from tick 1, so 249 is its last start before the change
    // and 253 the first after it. A change made before tick 249's notes would show here.
    EXPECT_EQ(word_on(249), 0x0598);  // the old chord's third note, block 1
    // The block sits above the ten bits of the frequency number: 0x0663 and 0x0A63 share the
    // number 0x263 and differ only in block 1 against 2, which is one octave.
    EXPECT_EQ(word_on(253), 0x0A63);  // entry 0, block 2
    EXPECT_EQ(word_on(257), 0x09E5);
    // Voices 0 and 2 start nothing on tick 253, so the list holds only the pairs of voices 1 and
    // 3, and their key-on writes stand at indices 1 and 3. 0x2A is the key bit 0x20 over 0x0A.
    EXPECT_EQ(ticks[253][1], (OplWrite{0xB1, 0x2A}));
    EXPECT_EQ(ticks[253][3], (OplWrite{0xB3, 0x2A}));
}

TEST_F(MusicTest, ChordChangesWalkTheListAndTheSeventhCopiesEntryZeroAgain) {
    const std::array<std::array<uint16_t, 3>, 6> entries{{
        {0x0A63, 0x09E5, 0x0998},
        {0x0663, 0x05E5, 0x0598},
        {0x0A63, 0x09E5, 0x0998},
        {0x0263, 0x01E5, 0x0198},
        {0x0A63, 0x09E5, 0x0998},
        {0x0263, 0x01E5, 0x0198},
    }};
    const std::array<uint16_t, 3> at_load{0x0663, 0x05E5, 0x0598};
    for (int change = 1; change <= 7; ++change) {
        // Stopping after 249 ticks and then running one more pins the change to the 250th tick,
        // neither earlier nor later.
        for (int tick = 1; tick < 250; ++tick) intro::music_tick();
        // Before a change list C still holds the previous entry. Change 1 has none, and its index
        // would be negative, so the words at load time stand in; before change 7 the index is 5,
        // the last entry.
        EXPECT_EQ(list_c_words(), change == 1 ? at_load : entries[(change - 2) % 6]) << "before change " << change;
        intro::music_tick();
        EXPECT_EQ(list_c_words(), entries[(change - 1) % 6]) << "change " << change;
        EXPECT_EQ(intro::music_state.chord_ticks, 0);
    }
    // The position moves on by three for each entry, one for each word.
    EXPECT_EQ(intro::music_state.chord_position, 3);  // entry 1 is next after the seventh
    // List C's durations are untouched.
    for (int note = 0; note < 3; ++note) EXPECT_EQ(intro::music_state.note_lists[intro::list_c + note * 3 + 2], 3);
}

TEST_F(MusicTest, ANoteLastsItsDurationBytePlusOneTicks) {
    struct Case {
        uint8_t duration;
        int next_start;
    };
    for (const Case c : {Case{0, 2}, Case{1, 3}, Case{255, 257}}) {
        intro::music_state = {};
        // This is the duration byte of list A's first record, the note voice 0 starts on tick 1.
        intro::music_state.note_lists[intro::list_a + 2] = c.duration;
        // The run stops on the very tick of the expected second start, so a start that came early
        // would add an entry and a late one would leave the list short.
        const auto starts = start_ticks(note_starts(run_ticks(c.next_start), 0));
        EXPECT_EQ(starts, (std::vector<int>{1, c.next_start})) << int{c.duration};
    }
}

// ---- the timer ---------------------------------------------------------------------

int previous_handler_calls = 0;
// Stands in for the handler that was there before intro. It acknowledges the interrupt itself,
// since the interrupt controller holds back further timer interrupts until that is done.
void previous_handler() {
    ++previous_handler_calls;
    platform::out_port(platform::port::pic_command, platform::end_of_interrupt);
}

// The interrupt flag and vector 8 as each write to the timer's ports finds them.
struct TimerWriteWatcher : platform::pc::PortObserver {
    struct Seen {
        bool interrupts_enabled;
        platform::InterruptHandler vector;
        bool operator==(const Seen&) const = default;
    };
    explicit TimerWriteWatcher(platform::pc::Machine& m) : machine(m) {}
    void on_port_read(uint16_t) override {}
    // Takes its snapshot at the moment of the write, so the order of swapping the vector and
    // loading the divisor can be checked afterwards, which the final state alone would not show.
    void on_port_write(uint16_t port, uint8_t) override {
        if (port == platform::port::pit_command || port == platform::port::pit_channel0)
            seen.push_back({machine.interrupts_enabled(), machine.interrupt_vector(platform::timer_interrupt)});
    }
    platform::pc::Machine& machine;
    std::vector<Seen> seen;
};

TEST_F(MusicTest, InstallAndRemoveSwapTheVectorAndLoadTheDivisorsWithInterruptsOff) {
    machine.set_interrupt_vector(platform::timer_interrupt, previous_handler);
    TimerWriteWatcher watcher(machine);
    machine.add_port_observer(&watcher);

    intro::install_music_timer();
    // The command 0x36 announces a divisor sent low byte first: 0x6B and 0x42 make 0x426B, which
    // is 17003.
    EXPECT_EQ(recorder.ports, (std::vector<PortAccess>{{true, 0x43, 0x36}, {true, 0x40, 0x6B}, {true, 0x40, 0x42}}));
    // All three writes find the new vector already in place, so no interrupt at the new rate can
    // reach the old handler.
    EXPECT_EQ(watcher.seen, std::vector<TimerWriteWatcher::Seen>(3, {false, intro::music_timer_interrupt}));
    EXPECT_TRUE(machine.interrupts_enabled());
    EXPECT_EQ(machine.interrupt_vector(platform::timer_interrupt), intro::music_timer_interrupt);
    EXPECT_EQ(intro::music_state.saved_timer_vector.handler, previous_handler);
    EXPECT_EQ(machine.timer_divisor(), 17003u);

    recorder.clear();
    watcher.seen.clear();
    intro::remove_music_timer();
    // The bytes 0x0B and 0xE9 make 0xE90B, which is 59659.
    EXPECT_EQ(recorder.ports, (std::vector<PortAccess>{{true, 0x43, 0x36}, {true, 0x40, 0x0B}, {true, 0x40, 0xE9}}));
    EXPECT_EQ(watcher.seen, std::vector<TimerWriteWatcher::Seen>(3, {false, previous_handler}));
    EXPECT_TRUE(machine.interrupts_enabled());
    EXPECT_EQ(machine.interrupt_vector(platform::timer_interrupt), previous_handler);
    EXPECT_EQ(machine.timer_divisor(), 59659u);
}

TEST_F(MusicTest, EachInterruptRunsOneTickThenAcknowledgesAndNeverChains) {
    machine.set_interrupt_vector(platform::timer_interrupt, previous_handler);
    previous_handler_calls = 0;
    test_support::EventRecorder events;
    machine.add_observer(&events);
    intro::install_music_timer();
    // Periods are counted from here, as loading the divisor starts the timer's count again.
    const VirtualTime installed = machine.now();
    recorder.clear();

    machine.advance_to(installed + timer_period(17003));
    ASSERT_EQ(events.ticks.size(), 1u);
    EXPECT_EQ(events.ticks[0], installed + timer_period(17003));
    // The twelve writes are those of tick one: four each for voices 0 and 2, two each for voices 1
    // and 3.
    ASSERT_EQ(recorder.opl.size(), 12u);
    EXPECT_EQ(recorder.ports.back(), (PortAccess{true, 0x20, 0x20}));
    // previous_handler acknowledges too, so a handler that chained to it would leave two of these
    // writes.
    EXPECT_EQ(
        std::count_if(recorder.ports.begin(), recorder.ports.end(), [](const PortAccess& p) { return p.port == 0x20; }),
        1);

    machine.advance_to(installed + 300 * timer_period(17003));
    EXPECT_EQ(events.ticks.size(), 300u);
    // The count went back to zero at the chord change on tick 250, and 300 − 250 = 50.
    EXPECT_EQ(intro::music_state.chord_ticks, 50);  // one tick per interrupt
    EXPECT_EQ(previous_handler_calls, 0);
    EXPECT_EQ(intro::intro_state.music_stage, 0);

    intro::remove_music_timer();
    const auto state_at_removal = intro::music_state.voice_table;
    recorder.clear();
    machine.advance_to(machine.now() + 70 * timer_period(59659));
    EXPECT_TRUE(recorder.opl.empty());
    EXPECT_EQ(previous_handler_calls, 70);
    EXPECT_EQ(intro::music_state.voice_table[0].position, state_at_removal[0].position);
}

// ---- in intro's run ---------------------------------------------------------------

TEST_F(MusicTest, InIntroTheFirstTickToSeeMusicStageComesRightAfterTheTitlesLastRetrace) {
    // What each tick finds, taken as it is raised: the main flow cannot run again
    // before its handler does.
    struct StageWatcher : platform::pc::MachineObserver {
        explicit StageWatcher(platform::pc::Machine& m) : machine(m) {}
        void on_tick(int64_t n, VirtualTime) override {
            // Zero means not seen yet, so only the first tick that finds the stage set is
            // recorded, and later ones leave both values alone.
            if (first_with_stage == 0 && intro::intro_state.music_stage == 1) {
                first_with_stage = n;
                retraces_then = machine.retraces_started();
            }
        }
        platform::pc::Machine& machine;
        int64_t first_with_stage = 0;
        int64_t retraces_then = 0;
    } watcher(machine);
    machine.add_observer(&watcher);
    intro::reset_program();
    try {
        // The program's end arrives as an exception, caught here so that the checks below can look
        // at the state it leaves.
        intro::intro_main();
    } catch (const platform::pc::ProgramEnded&) {}
    EXPECT_EQ(watcher.retraces_then, 500);
    // Tick 500 falls at 500 × 17003 / 1193182 = 7.125 s, still before retrace 500, so it cannot
    // see the stage.
    EXPECT_EQ(watcher.first_with_stage, 501);  // tick 501 at 7.139 s, retrace 500 at 7.134 s
    EXPECT_EQ(machine.interrupt_vector(platform::timer_interrupt), intro::music_state.saved_timer_vector.handler);
    EXPECT_EQ(machine.timer_divisor(), 59659u);
}

}  // namespace
