#include "intro/sound/music.h"

#include "intro/intro_state.h"
#include "intro/sound/fm_driver.h"
#include "platform/word_bytes.h"

namespace intro {
namespace {

using platform::high_byte;
using platform::low_byte;

constexpr uint8_t silent_word = 0;

uint16_t word_at(uint16_t position) {
    const NoteLists& lists = music_state.note_lists;
    return platform::word_of(lists[position], lists[position + 1]);
}

void set_word_at(uint16_t position, uint16_t word) {
    music_state.note_lists[position] = low_byte(word);
    music_state.note_lists[position + 1] = high_byte(word);
}

// Copies the chord entry at chord_position into list C's three frequency words and
// moves on to the next entry, back to the first after the last.
void change_chord() {
    MusicState& music = music_state;
    for (uint16_t note = 0; note < chord_entry_words; ++note)
        set_word_at(static_cast<uint16_t>(list_c + note * record_bytes), music.chord_list[music.chord_position + note]);
    music.chord_position = static_cast<uint16_t>(music.chord_position + chord_entry_words);
    if (music.chord_list[music.chord_position] == end_marker) music.chord_position = 0;
}

}  // namespace

// Entered on IRQ 0 with interrupts off. On the PC it saves and restores the interrupted
// code's full register state around the tick; here the host's call does that. It
// never chains to the saved handler, so the system's own clock stands still.
void music_timer_interrupt() {
    music_tick();
    platform::out_port(platform::port::pic_command, platform::end_of_interrupt);
}

void music_tick() {
    MusicState& music = music_state;
    uint8_t voice = 0;
    do {
        step_voice(voice);
        ++voice;
    } while (music.voice_table[voice].position != end_marker);

    // Applied after the voices' step, so a note that starts on this tick still comes
    // from list A; every note after it is list B's first.
    if (intro_state.music_stage == 1) {
        music.voice_table[0].position = list_b;
        music.voice_table[2].position = list_b;
    }

    if (++music.chord_ticks == chord_change_ticks) {
        music.chord_ticks = 0;
        change_chord();
    }
}

void step_voice(uint8_t voice) {
    Voice& v = music_state.voice_table[voice];
    if (v.tick_counter == note_starts) {
        uint16_t position = v.position;
        v.tick_counter = music_state.note_lists[position + 2];
        if (v.legato != 1) fm_note_off(voice, silent_word);
        fm_note_on(voice, word_at(position));
        position = static_cast<uint16_t>(position + record_bytes);
        // A jump leads straight to a note record; its target is not looked at again.
        if (music_state.note_lists[position] == jump_record) position = word_at(static_cast<uint16_t>(position + 1));
        v.position = position;
    }
    --v.tick_counter;  // wraps from 0 to 0xFF: the next tick starts the next note
}

}  // namespace intro
