#pragma once
// The music sequencer on the timer interrupt: four voices stepping through their note
// lists on every tick, each on the FM channel of its own number, the arpeggio's chord
// changed every 250 ticks, and the install and removal of the interrupt handler.

#include <array>
#include <cstdint>

#include "platform/platform.h"

namespace intro {

// The three NoteLists lie back to back in note_lists; a note-list position is a byte
// offset there. A record is three bytes: a frequency word (low byte first) and a
// duration byte d, the note lasting d + 1 ticks; or a jump: 0xFF and the position to
// continue with (low byte first).
inline constexpr uint16_t record_bytes = 3;
inline constexpr uint16_t list_a = 0;
inline constexpr uint16_t list_b = list_a + 3 * record_bytes;
inline constexpr uint16_t list_c = list_b + 3 * record_bytes;
inline constexpr uint16_t note_lists_bytes = list_c + 4 * record_bytes;
inline constexpr uint8_t jump_record = 0xFF;

inline constexpr uint16_t end_marker = 0xFFFF;  // ends VoiceTable and ChordList
inline constexpr uint8_t note_starts = 0xFF;    // a tick counter that starts the next note on this tick
inline constexpr uint8_t chord_change_ticks = 250;
inline constexpr uint16_t chord_entry_words = 3;  // one frequency word for each of list C's notes

struct Voice {
    uint16_t position;     // the note-list record the voice plays next
    uint8_t tick_counter;  // counts the current note's ticks down
    uint8_t legato;        // 1: the next note starts without a key-off
};

// The four voices, voice n on FM channel n, then the end marker.
using VoiceTable = std::array<Voice, 5>;
using NoteLists = std::array<uint8_t, note_lists_bytes>;
// Six entries of three frequency words (F-numbers 611, 485, 408 in one block), then the
// end marker.
using ChordList = std::array<uint16_t, 6 * chord_entry_words + 1>;

struct MusicState {
    VoiceTable voice_table{{
        {list_a, note_starts, 0},
        {list_c, note_starts, 1},
        {list_a, note_starts, 0},
        {list_c, note_starts, 1},
        {end_marker, 0, 0},
    }};
    // Writable: the chord changes rewrite list C's frequency words.
    NoteLists note_lists{
        0x6B, 0x05, 20, 0x6B, 0x05, 40, jump_record, list_a, 0x00,                             // list A
        0x6B, 0x05, 10, 0x6B, 0x05, 20, jump_record, list_b, 0x00,                             // list B
        0x63, 0x06, 3,  0xE5, 0x05, 3,  0x98,        0x05,   3,    jump_record, list_c, 0x00,  // list C, block 1
    };
    ChordList chord_list{
        0x0A63,     0x09E5, 0x0998,  // block 2
        0x0663,     0x05E5, 0x0598,  // block 1
        0x0A63,     0x09E5, 0x0998,  // block 2
        0x0263,     0x01E5, 0x0198,  // block 0
        0x0A63,     0x09E5, 0x0998,  // block 2
        0x0263,     0x01E5, 0x0198,  // block 0
        end_marker,
    };
    uint16_t chord_position = 0;                   // index in chord_list of the entry the next change copies
    uint8_t chord_ticks = 0;                       // ticks since the last chord change
    platform::InterruptVector saved_timer_vector;  // IRQ 0's vector before ours
};
inline MusicState music_state;

// Timer channel 0 divisors: 17003 gives about 70.175 ticks a second; 59659, left
// behind on removal, about 20.0.
inline constexpr uint16_t music_timer_divisor = 0x426B;
inline constexpr uint16_t removed_timer_divisor = 0xE90B;

void install_music_timer();
void remove_music_timer();
void music_timer_interrupt();
void music_tick();
void step_voice(uint8_t voice);

}  // namespace intro
